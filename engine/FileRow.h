#pragma once

#include <cstdint>
#include <string>

// One file of a list shown to the user: its path relative to the folder listed, as bytes, and
// the bytes it counts with under the measuring options.
struct FileRow {
    std::string path;
    std::int64_t bytes = 0;
};
