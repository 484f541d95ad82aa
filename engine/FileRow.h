#pragma once

#include "platform/FolderChain.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SizeEngine;

// One file of a list shown to the user: its path relative to the folder listed, as bytes, its
// apparent size, and which file it was.
struct FileRow {
    std::string path;
    std::int64_t bytes = 0;
    platform::ItemIds ids;
};

// The files lying directly in folder whose names match filter, in listing order; none when
// folder cannot be listed. Holds the engine's turn, as a scan does.
std::vector<FileRow> filesDirectlyIn(SizeEngine &engine, const std::string &folder, std::string_view filter);
