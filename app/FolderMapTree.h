#pragma once

#include "controls/TreemapLayout.h"
#include "engine/cache/FolderCache.h"
#include "engine/results/Scan.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A subfolder of the folder on show with its total, as the graph's bar has it, or as a cancel
// left it: then, unless it finished, what was read of it, and nothing beneath it is known.
struct FolderMapChild {
    std::string path;
    std::int64_t bytes = 0;
    bool finished = true;
};

// What the map of the folder on show is made of: the folder, its total and its subfolders as
// measured, and the key their totals beneath are cached by.
struct FolderMapSource {
    std::string folder; // as the user is shown it, without a trailing "/" ("/" stays)
    std::int64_t total = 0;
    std::vector<FolderMapChild> subfolders;
    std::string sizeKey;
    // The measuring stopped before its end: of the subfolders, only those that finished are known,
    // and when none did, nothing beneath the folder is.
    bool cancelled = false;
};

// The map's input from a scan of folder: its total and its subfolders' bars, not the loose files';
// after a cancel, the subfolders as it left them, and as total what the map can place of it.
FolderMapSource folderMapSource(const ScanResult &result, const std::string &folder, std::string sizeKey);

// The map's tree: the subfolders as given, and beneath them every folder the cache holds a total
// of for the key, each under the folder above it. A walk keeps the totals of the folders inside
// the ones it measures, not of those it was asked for, which the graph holds. Reads the cache
// once through, so the cost follows the folders it holds.
MapTree folderMapTree(const FolderCache &cache, const FolderMapSource &source);

// The path of a node of a tree made by folderMapTree, as bytes.
std::string pathOf(const MapTree &tree, std::uint32_t node);
