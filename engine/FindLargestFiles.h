#pragma once

#include "engine/FileRow.h"
#include "engine/Scan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LargestFilesResult {
    std::vector<FileRow> files; // first rank first
    std::int64_t total = 0;     // the matching bytes beneath the folder
    Unreadable unreadable;
    bool cancelled = false;
};

// The n largest matching files beneath path, found by a walk of every folder as a scan walks
// them (a cached total names no file), with a bounded heap per thread merged at the end. It
// holds the engine's turn and tells progress what a scan tells it; the totals it measures
// refresh the cache.
LargestFilesResult findLargestFiles(SizeEngine &engine, const std::string &path, std::string_view filter,
                                    std::size_t n, ScanProgress &progress);

// The files found as a scan's result: the title lines of a scan (and "Cancelled" if so), then one
// bar per file, first rank first, labelled with its size and its path relative to path; its data
// is the file's full path. The filter line names the options measured under.
ScanResult largestFilesAsScan(const std::string &path, const QString &filterName, const MeasureOptions &options,
                              const LargestFilesResult &found);
