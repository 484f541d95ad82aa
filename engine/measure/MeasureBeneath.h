#pragma once

#include "engine/measure/ScanProgress.h"
#include "engine/measure/SizeEngine.h"
#include "engine/request/MeasureRequest.h"

#include <cstdint>
#include <string>
#include <vector>

// One subfolder of the measured folder with what lies beneath it.
struct Subfolder {
    std::string path;
    platform::FolderId id; // which folder it was, as listed
    FolderMeasure measure;
    // Why the measuring options left it out unopened ("skipped", "other file system"); null when
    // it was measured.
    const char *leftOut = nullptr;
};

// What lies beneath a folder.
struct Beneath {
    platform::FolderId folder;         // which folder was listed
    std::vector<Subfolder> subfolders; // in listing order
    std::int64_t looseBytes = 0;       // the matching files lying directly in the folder
    std::int64_t looseFiles = 0;
    Unreadable looseUnreadable;
    std::int64_t total = 0; // everything beneath, each linked file once with hard links once
    Unreadable unreadable;  // everything that could not be read, the folder itself included
    bool cancelled = false;
};

// How deep measureBeneath() goes: the files lying directly in the folder only, or everything.
enum class Depth { DirectlyIn, Whole };

// The one measure of what lies beneath the request's folder, which the scan, the lists of files
// and the report share: the files directly in it, then every subfolder, which the request's
// policy decides about at this depth as at every depth below (left out by name or device; with
// hard links once the folder is walked as a whole). It holds the engine's turn, tells progress
// what a scan tells it and tells matchingFile of every matching file it counts. With useCache
// false, no total measured before is used; those it measures are cached all the same.
Beneath measureBeneath(SizeEngine &engine, const MeasureRequest &request, bool useCache, ScanProgress &progress,
                       const MatchingFileHook &matchingFile = {}, Depth depth = Depth::Whole);
