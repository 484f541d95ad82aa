#pragma once

#include <string>

namespace platform {

// path made absolute against the current directory, byte for byte otherwise: a folder named on
// a command line becomes a real path, and a relative name can never start with "*".
std::string MakeAbsolute(const std::string &path);

} // namespace platform
