/*
 * Builds a folder scan's result from measureBeneath's totals. Normally there is one bar per
 * subfolder in listing order, then a loose-files bar. A cancelled scan instead gets no bars and a
 * soFar list. The loose-files bar's data is the folder marked with a leading '*' by
 * looseFilesData, and looseFilesFolder reverses that. sortBarsDescending orders bars with
 * listQuickSort driven by BarSortCompareDescending.
 */
#include "engine/results/Scan.h"

#include "engine/measure/MeasureBeneath.h"
#include "engine/results/ListSort.h"
#include "engine/results/SizeText.h"
#include "platform/LastFunctionName.h"

#include <QFile>

QString filterTitleLine(const QString &filterName, const MeasureOptions &options)
{
    QString line = QStringLiteral("Filter: ") + filterName;
    // The options' description is appended only when they differ from the defaults.
    if (!options.isDefault())
        line += QStringLiteral(" \u00B7 ") + QString::fromStdString(options.description());
    return line;
}

QString filterTitleLine(const MeasureRequest &request)
{
    return filterTitleLine(request.filter().name, request.options());
}

QString bytesColumnTitle(const MeasureOptions &options)
{
    return options.diskUsage ? QStringLiteral("Bytes on disk") : QStringLiteral("Bytes");
}

std::string looseFilesData(const std::string &folder)
{
    return "*" + folder;
}

std::optional<std::string> looseFilesFolder(std::string_view data)
{
    // Data not starting with '*' is not loose-file data, so the result is empty.
    if (!data.starts_with('*'))
        return std::nullopt;
    return std::string(data.substr(1));
}

ScanResult runScan(SizeEngine &engine, const std::string &path, bool useCache, std::string_view filter,
                   const QString &filterName, ScanProgress &progress)
{
    // The filter's display name and text go into the request, with an empty third member, under
    // the engine's current measuring options.
    const MeasureRequest request(path, {filterName, std::string(filter), {}}, engine.measureOptions());
    return runScan(engine, request, useCache, progress);
}

ScanResult runScan(SizeEngine &engine, const MeasureRequest &request, bool useCache, ScanProgress &progress)
{
    Beneath beneath = measureBeneath(engine, request, useCache, progress);
    ScanResult result;
    result.total = beneath.total;
    result.looseTotal = beneath.looseBytes;
    result.fileCount = beneath.looseFiles;
    result.unreadable = std::move(beneath.unreadable);
    result.cancelled = beneath.cancelled;
    result.title = {QFile::decodeName(QByteArray::fromStdString(request.folder())), filterTitleLine(request),
                    QStringLiteral("Total Size: ") + ChooseBestSizeScale(static_cast<long double>(result.total))};
    // On a cancel the bars stay empty. Each subfolder instead goes to soFar with its bytes and
    // whether its measure was not cut, and the function returns early.
    if (result.cancelled) {
        result.title << QStringLiteral("Cancelled");
        for (Subfolder &folder : beneath.subfolders)
            result.soFar.push_back({std::move(folder.path), folder.measure.bytes, !folder.measure.cut});
        return result;
    }
    // Each subfolder path is shown without its first key().size() bytes. With a 6-byte key such as
    // "/data/", the path "/data/logs" is labelled "logs".
    const std::size_t baseLength = request.key().size();
    for (Subfolder &folder : beneath.subfolders) {
        ScanBar bar;
        bar.sizeColumn = ChooseBestSizeScale(static_cast<long double>(folder.measure.bytes)) + barSeparator;
        bar.label = bar.sizeColumn + QFile::decodeName(QByteArray::fromStdString(folder.path.substr(baseLength)));
        bar.leftOut = folder.leftOut;
        // A left-out folder's reason follows its name, as in "logs (skipped)".
        if (bar.leftOut)
            bar.label += QStringLiteral(" (%1)").arg(QLatin1String(bar.leftOut));
        bar.value = static_cast<double>(folder.measure.bytes);
        bar.bytes = folder.measure.bytes;
        bar.unreadable = std::move(folder.measure.unreadable);
        bar.stringData = std::move(folder.path);
        bar.ids = {beneath.folder, folder.id};
        result.bars.push_back(std::move(bar));
    }
    // The loose-files bar exists only when the loose bytes exceed zero. Loose files that are all
    // empty give no bar, even though fileCount still counts them.
    if (result.looseTotal > 0) {
        ScanBar bar;
        bar.sizeColumn = ChooseBestSizeScale(static_cast<long double>(result.looseTotal)) + barSeparator;
        bar.label = bar.sizeColumn + QString::number(result.fileCount) + QStringLiteral(" files");
        bar.value = static_cast<double>(result.looseTotal);
        bar.bytes = result.looseTotal;
        bar.unreadable = std::move(beneath.looseUnreadable);
        bar.stringData = looseFilesData(request.folder());
        result.bars.push_back(std::move(bar));
    }
    return result;
}

int BarSortCompareDescending(double first, double second)
{
    LastFunctionName = "BarSortCompareDescending";
    // Returns -1 when first is larger, so larger values sort first. Equal values give 0, which
    // leaves their relative order to the quicksort's swaps.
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
