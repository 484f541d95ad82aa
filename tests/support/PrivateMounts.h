#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Runs work in a child process with a mount namespace of its own, so that the mounts it makes
// vanish with it whatever happens. Without root, the child takes a user namespace of its own
// too, in which this user is root. Returns what work returned, or -1 where no namespace can be
// had (user namespaces switched off, say).
int inPrivateMounts(const std::function<int()> &work);

// Inside the private mounts: makes folder and mounts a tmpfs there, named source, of size (as
// "1m"); false when it cannot.
bool mountTmpfs(const std::string &folder, const char *source, const char *size);

// A file of bytes that take their room on disk, unlike a sparse one; false when it cannot be
// written whole.
bool writeFilledFile(const std::string &path, std::size_t bytes);
