#pragma once

#include "engine/measure/ScanProgress.h"
#include "engine/measure/SizeEngine.h"
#include "engine/request/MeasureRequest.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One bar of a scan's result, before any pixel is known.
struct ScanBar {
    QString label;      // size text, separator, then the subfolder's name or "N files"
    QString sizeColumn; // the leading size text and separator, which the window aligns
    double value = 0;
    std::string stringData; // the subfolder's path, or looseFilesData() of the scanned path
    platform::ItemIds ids;  // the scanned folder's and the subfolder's, as listed; none for loose files
    std::int64_t bytes = 0; // the value, exactly
    std::optional<std::int64_t> files; // the files a bar of file types counts
    Unreadable unreadable;  // what could not be read beneath the subfolder (or of the loose files)
    // Why the measuring options left the subfolder out unopened ("skipped", "other file
    // system"); null when it was measured.
    const char *leftOut = nullptr;
};

// A subfolder as a cancelled scan left it.
struct SubfolderSoFar {
    std::string path;
    std::int64_t bytes = 0; // its total when it finished, else what was read of it
    bool finished = false;
};

struct ScanResult {
    QStringList title; // path, "Filter: ...", "Total Size: ...", and "Cancelled" if so
    std::vector<ScanBar> bars; // subfolders in listing order, then the loose files; none if cancelled
    std::int64_t total = 0;
    std::int64_t looseTotal = 0;
    std::int64_t fileCount = 0; // the loose files; the files listed for a list of files
    Unreadable unreadable; // everything the scan could not read, the folder itself included
    bool cancelled = false;
    std::vector<SubfolderSoFar> soFar; // after a cancel: every subfolder, in listing order
};

inline const QString barSeparator = QStringLiteral("   \u00BB   ");

// Measures the request's folder: loose files first, then every subfolder, stopping at a cancel
// request. The scan holds the engine's turn, so a second one started from inside the progress
// throws (see SizeEngine::scanning()).
ScanResult runScan(SizeEngine &engine, const MeasureRequest &request, bool useCache, ScanProgress &progress);
// The same for path and filter under the engine's measuring options.
ScanResult runScan(SizeEngine &engine, const std::string &path, bool useCache, std::string_view filter,
                   const QString &filterName, ScanProgress &progress);

// Every title's and heading's filter line: "Filter: " and the filter's name, then the measuring
// options when they are not the defaults ("Filter: All files \u00B7 one file system").
QString filterTitleLine(const QString &filterName, const MeasureOptions &options);
QString filterTitleLine(const MeasureRequest &request);
// The heading of a list's column of exact byte counts: what the options count.
QString bytesColumnTitle(const MeasureOptions &options);

// The data of the loose files' bar of a scan of folder, and back: the folder whose loose files
// a bar's data stands for, nothing for a subfolder's bar.
std::string looseFilesData(const std::string &folder);
std::optional<std::string> looseFilesFolder(std::string_view data);

// The bar order: larger values first.
int BarSortCompareDescending(double first, double second);

// Sorts bars into display order with the same list sort that orders the graph's bars.
void sortBarsDescending(std::vector<ScanBar> &bars);
