#pragma once

#include <optional>
#include <sys/types.h>

namespace platform {

// The device of the file system that path (links followed) lies on; nothing when it cannot be
// found, a path longer than the kernel takes in one call among them.
std::optional<dev_t> deviceOf(const char *path);

} // namespace platform
