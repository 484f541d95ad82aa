#pragma once

#include <string>
#include <string_view>

namespace platform {

// The mount point of the mount that the open folder fd lies on, as /proc/self/mountinfo names it
// in this process's mount namespace; path is the folder's own path, a link-free absolute one, of
// which the mount point is a leading part. Empty when it cannot be told. A bind mount has a mount
// of its own, though its device is that of the file system it shows: nothing is renamed across it.
std::string mountPointOf(int fd, std::string_view path);

} // namespace platform
