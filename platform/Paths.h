#pragma once

#include <string>

namespace platform {

// path made absolute against the current directory and cleaned as text: "." and ".." resolved
// without following links, repeated and trailing "/" dropped. A folder named on a command line
// becomes the same path a click in the folder tree gives, and a relative name can never start
// with "*". A relative path in a current folder that was removed throws std::runtime_error.
std::string makeAbsolute(const std::string &path);
// An absolute path cleaned as makeAbsolute cleans one, for paths that name no folder on disk.
std::string cleanAbsolute(const std::string &absolute);

} // namespace platform
