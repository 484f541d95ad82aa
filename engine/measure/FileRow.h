#pragma once

#include "platform/FolderChain.h"

#include <cstdint>
#include <string>

// One file of a list shown to the user: its path relative to the folder listed, as bytes, the
// bytes it counts with under the measuring options, and which file it was.
struct FileRow {
    std::string path;
    std::int64_t bytes = 0;
    platform::ItemIds ids;
};
