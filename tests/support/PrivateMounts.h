#pragma once

#include <functional>

// Runs work in a child process with a mount namespace of its own, so that the mounts it makes
// vanish with it whatever happens. Without root, the child takes a user namespace of its own
// too, in which this user is root. Returns what work returned, or -1 where no namespace can be
// had (user namespaces switched off, say).
int inPrivateMounts(const std::function<int()> &work);
