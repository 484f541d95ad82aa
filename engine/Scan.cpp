/*
 * Runs one scan of a folder and turns it into title lines and bars for display. runScan holds a
 * ScanTurn for its whole run, lists the subfolders, sums the loose files, then uses leftOutBy to
 * split the subfolders into those the measuring policy leaves out and those it measures. The
 * measured ones go to the engine in a single call, with ListPositions mapping their indexes back
 * to the full list for the progress. The bars follow the listing order, with the loose files last,
 * and sortBarsDescending reorders them afterwards with the three-way comparator.
 */
#include "engine/Scan.h"

#include "engine/ByteSum.h"
#include "engine/ListSort.h"
#include "engine/MeasurePolicy.h"
#include "engine/SizeText.h"
#include "platform/DeviceOf.h"
#include "platform/LastFunctionName.h"

#include <QFile>

#include <optional>

namespace {

// Why a subfolder of the measured folder, which lies on home, is not measured; null if it is.
const char *leftOutBy(const MeasurePolicy &policy, const std::string &folder, std::optional<dev_t> home)
{
    // The name after the last '/' is tested: folders come from base + name, so "/data/cache" is
    // tested as "cache".
    if (policy.skipsFolder(folder.c_str() + folder.rfind('/') + 1))
        return "skipped";
    // A folder whose device cannot be read falls back to home and so is entered; without
    // oneFileSystem, home is empty and this test never runs.
    if (home && !policy.entersDevice(*home, platform::deviceOf(folder.c_str()).value_or(*home)))
        return "other file system";
    return nullptr;
}

// Tells progress each subfolder's position in the whole list when only some are measured.
class ListPositions : public WalkObserver {
public:
    ListPositions(WalkObserver &progress, const std::vector<std::string> &folders, const std::vector<std::size_t> &measured)
        : m_progress(progress), m_folders(folders), m_measured(measured)
    {
    }
    void pump() override { m_progress.pump(); }
    void measuringSubfolder(std::size_t index, const std::string &) override
    {
        // index counts only the measured folders. With folders a, b, c and b skipped, measured is
        // {0, 2}, so index 1 is reported as 2, "c".
        m_progress.measuringSubfolder(m_measured[index], m_folders[m_measured[index]]);
    }

private:
    // These are references: the vectors are runScan's locals and must outlive this object.
    WalkObserver &m_progress;
    const std::vector<std::string> &m_folders;
    const std::vector<std::size_t> &m_measured;
};

} // namespace

// The default ignores the start of measuring; overriders use it to show the title and the
// subfolder count.
void ScanProgress::measuringBegins(const QString &, std::size_t) {}

QString filterTitleLine(const QString &filterName, const MeasureOptions &options)
{
    QString line = QStringLiteral("Filter: ") + filterName;
    // With default options the line is just "Filter: " and the name.
    if (!options.isDefault())
        line += QStringLiteral(" \u00B7 ") + QString::fromStdString(options.description());
    return line;
}

ScanResult runScan(SizeEngine &engine, const std::string &path, bool useCache, std::string_view filter,
                      const QString &filterName, ScanProgress &progress)
{
    ScanResult result;
    // Throws if another scan is running; otherwise it clears the cancel flag and counters, and its
    // destructor ends the turn on return or throw.
    const SizeEngine::ScanTurn turn(engine);
    ListedIds listed;
    const std::vector<std::string> folders = engine.GetFolders(path, progress, &listed);
    const QString titlePath = QFile::decodeName(QByteArray::fromStdString(path));
    progress.measuringBegins(titlePath, folders.size());

    Unreadable looseUnreadable;
    // The loose files' unreadable record is kept apart so that the loose-files bar can carry it
    // later; a copy also starts the scan's total.
    result.looseTotal = engine.GetTotalFileSize(path, filter, result.fileCount, &looseUnreadable, progress);
    result.total = result.looseTotal;
    result.unreadable = looseUnreadable;

    const MeasureOptions &options = engine.measureOptions();
    const MeasurePolicy policy(options);
    // The device is looked up only with oneFileSystem; otherwise home stays empty and no subfolder
    // is left out for its device.
    const std::optional<dev_t> home = options.oneFileSystem ? platform::deviceOf(path.c_str()) : std::nullopt;
    std::vector<const char *> leftOut(folders.size(), nullptr);
    std::vector<std::size_t> measured; // positions in folders of those measured
    std::vector<std::string> measuredFolders;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        leftOut[i] = leftOutBy(policy, folders[i], home);
        if (!leftOut[i]) {
            measured.push_back(i);
            measuredFolders.push_back(folders[i]);
        }
    }
    // With hard links once, the folder's total is not the sum of its parts: a file linked from
    // two subfolders counts in both. Measured as one, it counts once, and the walk leaves the
    // subfolders' own totals in the cache for their bars.
    std::optional<FolderMeasure> whole;
    // The whole folder is measured a second time, loose files included, so that a hard link
    // counted in two subfolders counts once in the total.
    if (options.linksOnce)
        whole = engine.measureFolder(path, useCache, filter, progress);
    // The progress follows the list's order, also when threads measure several subfolders at once.
    ListPositions positions(progress, folders, measured);
    // All kept subfolders go in one call, so the engine's threads can work on several at once.
    const std::vector<FolderMeasure> measuredSizes = engine.measureFolders(measuredFolders, useCache, filter, positions);
    // Left-out subfolders keep a default measure, so their bars show 0 bytes.
    std::vector<FolderMeasure> sizes(folders.size());
    for (std::size_t k = 0; k < measured.size(); ++k) {
        result.total = addBytes(result.total, measuredSizes[k].bytes);
        result.unreadable.add(measuredSizes[k].unreadable);
        sizes[measured[k]] = measuredSizes[k];
    }
    // The whole-folder measure replaces the sum of the parts, but the unreadable count still comes
    // from the parts.
    if (whole)
        result.total = whole->bytes;

    result.title = {titlePath, filterTitleLine(filterName, options),
                    QStringLiteral("Total Size: ") + ChooseBestSizeScale(static_cast<long double>(result.total))};
    result.cancelled = engine.cancelRequested();
    // A cancelled scan returns its title with "Cancelled" and no bars.
    if (result.cancelled) {
        result.title << QStringLiteral("Cancelled");
        return result;
    }
    // Cuts the scanned path and its '/' from each label: with path "/data", base "/data/" has
    // length 6, so "/data/pics" shows as "pics".
    const std::size_t baseLength = withTrailingDelimiter(path).size();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        ScanBar bar;
        bar.sizeColumn = ChooseBestSizeScale(static_cast<long double>(sizes[i].bytes)) + barSeparator;
        bar.label = bar.sizeColumn + QFile::decodeName(QByteArray::fromStdString(folders[i].substr(baseLength)));
        bar.leftOut = leftOut[i];
        if (bar.leftOut)
            bar.label += QStringLiteral(" (%1)").arg(QLatin1String(bar.leftOut));
        bar.value = static_cast<double>(sizes[i].bytes);
        bar.bytes = sizes[i].bytes;
        bar.unreadable = sizes[i].unreadable;
        bar.stringData = folders[i];
        bar.ids = {listed.folder, listed.subfolders[i]};
        result.bars.push_back(std::move(bar));
    }
    // The loose-files bar appears only with a nonzero byte total, so matching files of size 0 give
    // no bar.
    if (result.looseTotal > 0) {
        ScanBar bar;
        bar.sizeColumn = ChooseBestSizeScale(static_cast<long double>(result.looseTotal)) + barSeparator;
        bar.label = bar.sizeColumn + QString::number(result.fileCount) + QStringLiteral(" files");
        bar.value = static_cast<double>(result.looseTotal);
        bar.bytes = result.looseTotal;
        bar.unreadable = std::move(looseUnreadable);
        // The "*" prefix keeps this bar's data apart from every subfolder path.
        bar.stringData = "*" + path;
        result.bars.push_back(std::move(bar));
    }
    return result;
}

QString bytesColumnTitle(const MeasureOptions &options)
{
    return options.diskUsage ? QStringLiteral("Bytes on disk") : QStringLiteral("Bytes");
}

int BarSortCompareDescending(double first, double second)
{
    // Records the name, as the engine's methods do, so that a failure can be traced to the last
    // function entered.
    LastFunctionName = "BarSortCompareDescending";
    // Larger values come first; equal values, and any comparison involving NaN, give 0.
    if (first > second)
        return -1;
    if (first < second)
        return 1;
    return 0;
}

void sortBarsDescending(std::vector<ScanBar> &bars)
{
    // listQuickSort takes a three-way int comparator, not a bool less-than.
    listQuickSort(bars, [](const ScanBar &a, const ScanBar &b) {
        return BarSortCompareDescending(a.value, b.value);
    });
}
