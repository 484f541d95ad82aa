#include "engine/Scan.h"

#include "engine/ByteSum.h"
#include "engine/ListSort.h"
#include "engine/SizeText.h"
#include "platform/EventPump.h"
#include "platform/LastFunctionName.h"

#include <QFile>

void ScanProgress::measuringBegins(const QString &, std::size_t) {}
void ScanProgress::measuringSubfolder(std::size_t, const std::string &) {}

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
    if (engine.threadCount() > 1) {
        // The threads measure several subfolders at once; the progress follows the list's order.
        sizes = engine.measureFolders(folders, useCache, filter,
                                      [&](std::size_t i) { progress.measuringSubfolder(i, folders[i]); });
        for (const std::int64_t size : sizes)
            result.total = addBytes(result.total, size);
    } else {
        for (std::size_t i = 0; i < folders.size(); ++i) {
            if (engine.FCancelScan)
                break;
            progress.measuringSubfolder(i, folders[i]);
            platform::pumpEvents();
            sizes[i] = engine.GetDirweight(folders[i], useCache, filter);
            result.total = addBytes(result.total, sizes[i]);
        }
    }

    result.title = {titlePath, QStringLiteral("Filter: ") + filterName,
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
