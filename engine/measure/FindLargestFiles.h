#pragma once

#include "engine/measure/FileRow.h"
#include "engine/measure/MeasureBeneath.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LargestFilesResult {
    std::vector<FileRow> files; // first rank first
    std::int64_t total = 0;     // the matching bytes beneath the folder, as a scan counts them
    Unreadable unreadable;      // files whose size could not be read are here, not in files
    bool cancelled = false;
};

// The n largest matching files beneath the request's folder (at Depth::DirectlyIn, lying
// directly in it), found by a walk of every folder a scan walks (a cached total names no file),
// with a bounded heap per thread merged at the end. With hard links once, a file with several
// names is listed once, under the name that ranks first. It holds the engine's turn and tells
// progress what a scan tells it; the totals it measures refresh the cache.
LargestFilesResult findLargestFiles(SizeEngine &engine, const MeasureRequest &request, std::size_t n,
                                    ScanProgress &progress, Depth depth = Depth::Whole);
