#pragma once

#include "engine/measure/FindLargestFiles.h"
#include "engine/results/Scan.h"

// The files found as a scan's result: the title lines of a scan (and "Cancelled" if so), then one
// bar per file, first rank first, labelled with its size and its path relative to the folder;
// its data is the file's full path. Its file count is the number of files listed.
ScanResult largestFilesAsScan(const MeasureRequest &request, const LargestFilesResult &found);
