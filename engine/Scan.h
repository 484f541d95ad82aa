#pragma once

#include "engine/SizeEngine.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One bar of a scan's result, before any pixel is known.
struct ScanBar {
    QString label;      // size text, separator, then the subfolder's name or "N files"
    QString sizeColumn; // the leading size text and separator, which the window aligns
    double value = 0;
    std::string stringData; // the subfolder's path, or "*" + the scanned path for loose files
    std::int64_t bytes = 0; // the value, exactly
    std::int64_t unreadable = 0; // folders below that could not be read
    std::vector<std::string> unreadablePaths{}; // the first of them
    // Why the measuring options left the subfolder out unopened ("skipped", "other file
    // system"); null when it was measured.
    const char *leftOut = nullptr;
};

struct ScanResult {
    QStringList title; // path, "Filter: ...", "Total Size: ...", and "Cancelled" if so
    std::vector<ScanBar> bars; // subfolders in listing order, then the loose files; none if cancelled
    std::int64_t total = 0;
    std::int64_t looseTotal = 0;
    std::int64_t fileCount = 0;
    std::int64_t unreadable = 0; // folders under the scanned one that could not be read
    bool cancelled = false;
};

// What a scan tells its caller while it runs; by default nothing is done with it.
class ScanProgress {
public:
    virtual ~ScanProgress() = default;
    // The subfolders are listed and measuring begins; titleLine is the first title line.
    virtual void measuringBegins(const QString &titleLine, std::size_t subfolderCount);
    // Subfolder index (from 0) of the list is about to be measured.
    virtual void measuringSubfolder(std::size_t index, const std::string &path);
};

inline const QString barSeparator = QStringLiteral("   \u00BB   ");

// Measures path: loose files first, then every subfolder, stopping when engine.FCancelScan is
// set. The caller checks that path is an existing folder first; the cancel flag is cleared here.
// Subfolders that the engine's measuring options leave out count 0 and are not opened.
ScanResult runScan(SizeEngine &engine, const std::string &path, bool useCache, std::string_view filter,
                      const QString &filterName, ScanProgress &progress);

// The title's filter line: "Filter: " and the filter's name, then the measuring options when
// they are not the defaults ("Filter: All files \u00B7 one file system").
QString filterTitleLine(const QString &filterName, const MeasureOptions &options);

// The bar order: larger values first.
int BarSortCompareDescending(double first, double second);

// Sorts bars into display order with the same list sort that orders the graph's bars.
void sortBarsDescending(std::vector<ScanBar> &bars);
