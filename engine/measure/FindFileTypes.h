#pragma once

#include "engine/measure/FileTypes.h"
#include "engine/measure/MeasureBeneath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct FileTypesResult {
    std::vector<FileTypeRow> types; // largest first, then the other types' row if any
    std::int64_t total = 0;         // the matching bytes beneath the folder, as a scan counts them
    Unreadable unreadable;          // files whose size could not be read are in no row
    bool cancelled = false;
};

// The n largest types of the matching files beneath the request's folder, found by a walk of
// every folder a scan walks (a cached total says nothing of types), with a table per thread
// merged at the end. With hard links once, a file with several names counts once, under the
// first in byte order of its names' extensions. It holds the engine's turn and tells progress
// what a scan tells it; the totals it measures refresh the cache.
FileTypesResult findFileTypes(SizeEngine &engine, const MeasureRequest &request, std::size_t n,
                              ScanProgress &progress);
