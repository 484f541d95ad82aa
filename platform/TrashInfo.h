#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace platform {

// The bytes of path percent-encoded as in a file URL: every byte but unreserved ASCII and "/"
// becomes %XX, so a name that is not UTF-8 is kept exactly.
std::string percentEncoded(std::string_view path);

// The contents of a .trashinfo file (the freedesktop.org trash standard, 1.0) for an item whose
// original location is path (absolute, or relative to the folder that holds the trash), deleted
// at when, written in local time.
std::string trashInfoText(std::string_view path, std::time_t when);

} // namespace platform
