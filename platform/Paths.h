#pragma once

#include <string>

namespace platform {

// path made absolute against the current directory and cleaned as text: "." and ".." resolved
// without following links, repeated and trailing "/" dropped. A folder named on a command line
// becomes the same path a click in the folder tree gives, and a relative name can never start
// with "*".
std::string makeAbsolute(const std::string &path);

} // namespace platform
