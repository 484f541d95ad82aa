#include "engine/Scan.h"

#include "engine/ByteSum.h"
#include "engine/ListSort.h"
#include "engine/MeasurePolicy.h"
#include "engine/SizeText.h"
#include "platform/DeviceOf.h"
#include "platform/EventPump.h"
#include "platform/LastFunctionName.h"

#include <QFile>

#include <optional>

namespace {

// Why a subfolder of the measured folder, which lies on home, is not measured; null if it is.
const char *leftOutBy(const MeasurePolicy &policy, const std::string &folder, std::optional<dev_t> home)
{
    if (policy.skipsFolder(folder.c_str() + folder.rfind('/') + 1))
        return "skipped";
    if (home && !policy.entersDevice(*home, platform::deviceOf(folder.c_str()).value_or(*home)))
        return "other file system";
    return nullptr;
}

} // namespace

void ScanProgress::measuringBegins(const QString &, std::size_t) {}
void ScanProgress::measuringSubfolder(std::size_t, const std::string &) {}

QString filterTitleLine(const QString &filterName, const MeasureOptions &options)
{
    QString line = QStringLiteral("Filter: ") + filterName;
    if (!options.isDefault())
        line += QStringLiteral(" \u00B7 ") + QString::fromStdString(options.description());
    return line;
}

ScanResult runScan(SizeEngine &engine, const std::string &path, bool useCache, std::string_view filter,
                      const QString &filterName, ScanProgress &progress)
{
    ScanResult result;
    engine.FCancelScan = false;
    const std::vector<std::string> folders = engine.GetFolders(path);
    const QString titlePath = QFile::decodeName(QByteArray::fromStdString(path));
    progress.measuringBegins(titlePath, folders.size());
    std::vector<std::int64_t> sizes(folders.size(), 0);

    result.looseTotal = engine.GetTotalFileSize(path, filter, result.fileCount);
    result.total = result.looseTotal;

    const MeasurePolicy policy(engine.measureOptions());
    const std::optional<dev_t> home = engine.measureOptions().oneFileSystem ? platform::deviceOf(path.c_str())
                                                                            : std::nullopt;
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
    if (engine.threadCount() > 1) {
        // The threads measure several subfolders at once; the progress follows the list's order.
        const std::vector<std::int64_t> measuredSizes = engine.measureFolders(
            measuredFolders, useCache, filter,
            [&](std::size_t k) { progress.measuringSubfolder(measured[k], folders[measured[k]]); });
        for (std::size_t k = 0; k < measured.size(); ++k) {
            sizes[measured[k]] = measuredSizes[k];
            result.total = addBytes(result.total, measuredSizes[k]);
        }
    } else {
        for (const std::size_t i : measured) {
            if (engine.FCancelScan)
                break;
            progress.measuringSubfolder(i, folders[i]);
            platform::pumpEvents();
            sizes[i] = engine.GetDirweight(folders[i], useCache, filter);
            result.total = addBytes(result.total, sizes[i]);
        }
    }

    result.title = {titlePath, filterTitleLine(filterName, engine.measureOptions()),
                    QStringLiteral("Total Size: ") + ChooseBestSizeScale(static_cast<long double>(result.total))};
    result.cancelled = engine.FCancelScan;
    if (result.cancelled) {
        result.title << QStringLiteral("Cancelled");
        return result;
    }
    const std::size_t baseLength = withTrailingDelimiter(path).size();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        ScanBar bar;
        bar.sizeColumn = ChooseBestSizeScale(static_cast<long double>(sizes[i])) + barSeparator;
        bar.label = bar.sizeColumn + QFile::decodeName(QByteArray::fromStdString(folders[i].substr(baseLength)));
        bar.leftOut = leftOut[i];
        if (bar.leftOut)
            bar.label += QStringLiteral(" (%1)").arg(QLatin1String(bar.leftOut));
        bar.value = static_cast<double>(sizes[i]);
        bar.bytes = sizes[i];
        bar.stringData = folders[i];
        result.bars.push_back(std::move(bar));
    }
    if (result.looseTotal > 0) {
        ScanBar bar;
        bar.sizeColumn = ChooseBestSizeScale(static_cast<long double>(result.looseTotal)) + barSeparator;
        bar.label = bar.sizeColumn + QString::number(result.fileCount) + QStringLiteral(" files");
        bar.value = static_cast<double>(result.looseTotal);
        bar.bytes = result.looseTotal;
        bar.stringData = "*" + path;
        result.bars.push_back(std::move(bar));
    }
    return result;
}

int BarSortCompareDescending(double first, double second)
{
    LastFunctionName = "BarSortCompareDescending";
    if (first > second)
        return -1;
    if (first < second)
        return 1;
    return 0;
}

void sortBarsDescending(std::vector<ScanBar> &bars)
{
    listQuickSort(bars, [](const ScanBar &a, const ScanBar &b) {
        return BarSortCompareDescending(a.value, b.value);
    });
}
