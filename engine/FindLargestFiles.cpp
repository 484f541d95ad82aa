// Before Qt: its emit macro breaks the thread library's headers.
#include <tbb/enumerable_thread_specific.h>

#include "engine/FindLargestFiles.h"

#include "engine/ByteSum.h"
#include "engine/LargestFiles.h"
#include "engine/SizeText.h"
#include "platform/LastFunctionName.h"

#include <QFile>

LargestFilesResult findLargestFiles(SizeEngine &engine, const std::string &path, std::string_view filter,
                                    std::size_t n, ScanProgress &progress)
{
    LargestFilesResult result;
    const SizeEngine::ScanTurn turn(engine);
    LastFunctionName = "findLargestFiles";
    const std::vector<std::string> folders = engine.GetFolders(path, progress);
    progress.measuringBegins(QFile::decodeName(QByteArray::fromStdString(path)), folders.size());
    tbb::enumerable_thread_specific<LargestFiles> heaps(n, withTrailingDelimiter(path).size());
    const MatchingFileHook offer = [&heaps](std::string_view folder, const char *name, std::int64_t bytes,
                                            platform::ItemIds ids) {
        heaps.local().offer(folder, name, bytes, ids);
    };
    std::int64_t looseFiles = 0;
    result.total = engine.GetTotalFileSize(path, filter, looseFiles, &result.unreadable, progress, offer);
    for (const FolderMeasure &folder : engine.measureFolders(folders, false, filter, progress, offer)) {
        result.total = addBytes(result.total, folder.bytes);
        result.unreadable.add(folder.unreadable);
    }
    LargestFiles all(n, 0);
    for (LargestFiles &heap : heaps)
        all.merge(heap);
    result.files = all.take();
    result.cancelled = engine.cancelRequested();
    return result;
}

ScanResult largestFilesAsScan(const std::string &path, const QString &filterName, const MeasureOptions &options,
                              const LargestFilesResult &found)
{
    ScanResult result;
    result.total = found.total;
    result.unreadable = found.unreadable;
    result.cancelled = found.cancelled;
    result.title = {QFile::decodeName(QByteArray::fromStdString(path)), filterTitleLine(filterName, options),
                    QStringLiteral("Total Size: ") + ChooseBestSizeScale(static_cast<long double>(found.total))};
    if (found.cancelled)
        result.title << QStringLiteral("Cancelled");
    const std::string base = withTrailingDelimiter(path);
    for (const FileRow &file : found.files) {
        ScanBar bar;
        bar.sizeColumn = ChooseBestSizeScale(static_cast<long double>(file.bytes)) + barSeparator;
        bar.label = bar.sizeColumn + QFile::decodeName(QByteArray::fromStdString(file.path));
        bar.value = static_cast<double>(file.bytes);
        bar.bytes = file.bytes;
        bar.stringData = base + file.path;
        result.bars.push_back(std::move(bar));
    }
    return result;
}
