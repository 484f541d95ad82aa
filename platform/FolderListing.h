#pragma once

#include <string>
#include <vector>

namespace platform {

// The names of the folders directly in path, links to folders included, in no set order. Only
// the directory itself is read: no entry is ever opened, so a FIFO or a device among the files
// cannot block. Kernel pseudo file systems are listed like any folder. A folder that cannot be
// listed gives no names.
std::vector<std::string> listSubfolders(const char *path);

} // namespace platform
