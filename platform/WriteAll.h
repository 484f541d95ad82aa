#pragma once

#include <string_view>

namespace platform {

// Writes all of bytes to fd, at offset when it is 0 or more (the file's own position is left as
// it was), else where the file's position is; a write cut short by a signal goes on. Returns 0,
// or the system's reason for stopping.
int writeAll(int fd, std::string_view bytes, long long offset = -1);

} // namespace platform
