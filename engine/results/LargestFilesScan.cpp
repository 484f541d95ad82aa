/*
 * Turns a largest-files result into a scan result: the usual title lines, then one bar per entry
 * of found.files, in the order they are given. No bar carries a files count.
 */
#include "engine/results/LargestFilesScan.h"

#include "engine/results/SizeText.h"

#include <QFile>

ScanResult largestFilesAsScan(const MeasureRequest &request, const LargestFilesResult &found)
{
    ScanResult result;
    result.total = found.total;
    result.fileCount = static_cast<std::int64_t>(found.files.size());
    result.unreadable = found.unreadable;
    result.cancelled = found.cancelled;
    result.title = {QFile::decodeName(QByteArray::fromStdString(request.folder())), filterTitleLine(request),
                    QStringLiteral("Total Size: ") + ChooseBestSizeScale(static_cast<long double>(found.total))};
    if (found.cancelled)
        result.title << QStringLiteral("Cancelled");
    for (const FileRow &file : found.files) {
        ScanBar bar;
        bar.sizeColumn = ChooseBestSizeScale(static_cast<long double>(file.bytes)) + barSeparator;
        // The label shows file.path as given.
        bar.label = bar.sizeColumn + QFile::decodeName(QByteArray::fromStdString(file.path));
        bar.value = static_cast<double>(file.bytes);
        bar.bytes = file.bytes;
        // The data joins request.key() and file.path with nothing between them.
        bar.stringData = request.key() + file.path;
        result.bars.push_back(std::move(bar));
    }
    return result;
}
