#pragma once

#include "engine/export/ExportOutput.h"
#include "engine/request/MeasureOptions.h"
#include "engine/export/ScanExport.h"
#include "engine/cache/Unreadable.h"

#include <atomic>
#include <string>

struct ExportResult {
    bool exists = false; // whether the folder was there to walk
    Unreadable unreadable;
    bool cancelled = false;
};

// Walks folder (absolute) and writes everything beneath it to output as an export: every file,
// whatever a filter would count, with both its sizes and its links, which a reader of the export
// applies as it measures; only options.oneFileSystem and options.skip change what is walked. The
// walk is the measuring walk, on threads as many; each takes a subfolder of folder whole, and
// writes it out once done. A cancel stops it and leaves the export without its end. A failure to
// write throws std::runtime_error.
ExportResult exportScan(const std::string &folder, const MeasureOptions &options, ExportOutput &output,
                        const ExportHeader &header, const std::atomic<bool> &cancel, int threads);
