#include "engine/Scan.h"

#include "engine/ByteSum.h"
#include "engine/ListSort.h"
#include "engine/SizeText.h"
#include "platform/LastFunctionName.h"

#include <QFile>

void ScanProgress::measuringBegins(const QString &, std::size_t) {}

ScanResult runScan(SizeEngine &engine, const std::string &path, bool useCache, std::string_view filter,
                      const QString &filterName, ScanProgress &progress)
{
    ScanResult result;
    const SizeEngine::ScanTurn turn(engine);
    const std::vector<std::string> folders = engine.GetFolders(path, progress);
    const QString titlePath = QFile::decodeName(QByteArray::fromStdString(path));
    progress.measuringBegins(titlePath, folders.size());

    Unreadable looseUnreadable;
    result.looseTotal = engine.GetTotalFileSize(path, filter, result.fileCount, &looseUnreadable, progress);
    result.total = result.looseTotal;
    result.unreadable = looseUnreadable;
    // The progress follows the list's order, also when threads measure several subfolders at once.
    const std::vector<FolderMeasure> sizes = engine.measureFolders(folders, useCache, filter, progress);
    for (const FolderMeasure &size : sizes) {
        result.total = addBytes(result.total, size.bytes);
        result.unreadable.add(size.unreadable);
    }

    result.title = {titlePath, QStringLiteral("Filter: ") + filterName,
                    QStringLiteral("Total Size: ") + ChooseBestSizeScale(static_cast<long double>(result.total))};
    result.cancelled = engine.cancelRequested();
    if (result.cancelled) {
        result.title << QStringLiteral("Cancelled");
        return result;
    }
    const std::size_t baseLength = withTrailingDelimiter(path).size();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        ScanBar bar;
        bar.sizeColumn = ChooseBestSizeScale(static_cast<long double>(sizes[i].bytes)) + barSeparator;
        bar.label = bar.sizeColumn + QFile::decodeName(QByteArray::fromStdString(folders[i].substr(baseLength)));
        bar.value = static_cast<double>(sizes[i].bytes);
        bar.bytes = sizes[i].bytes;
        bar.unreadable = sizes[i].unreadable;
        bar.stringData = folders[i];
        result.bars.push_back(std::move(bar));
    }
    if (result.looseTotal > 0) {
        ScanBar bar;
        bar.sizeColumn = ChooseBestSizeScale(static_cast<long double>(result.looseTotal)) + barSeparator;
        bar.label = bar.sizeColumn + QString::number(result.fileCount) + QStringLiteral(" files");
        bar.value = static_cast<double>(result.looseTotal);
        bar.bytes = result.looseTotal;
        bar.unreadable = std::move(looseUnreadable);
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
