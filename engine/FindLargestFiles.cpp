/*
 * Finds the largest matching files beneath the folder of a request and shows them as a scan. Each
 * walking thread offers the files it meets to a bounded heap of its own, so no lock is needed. The
 * heaps are merged once the walk returns, and the rows become bars whose data is the full path.
 */
#include "engine/FindLargestFiles.h"

#include "engine/LargestFiles.h"
#include "engine/SizeText.h"
#include "platform/DirReader.h"
#include "platform/LastFunctionName.h"

#include <QFile>

LargestFilesResult findLargestFiles(SizeEngine &engine, const MeasureRequest &request, std::size_t n,
                                    ScanProgress &progress, Depth depth)
{
    LastFunctionName = "findLargestFiles";
    // Every folder the walk offers starts with the request's key, so the heaps keep paths relative
    // to it.
    const std::size_t baseLength = request.key().size();
    // One heap per walking thread, each written by its thread alone.
    std::vector<LargestFiles> heaps;
    for (int worker = 0; worker < engine.threadCount(); ++worker)
        heaps.emplace_back(n, baseLength);
    const MeasurePolicy &policy = request.policy();
    const MatchingFileHook offer = [&](std::size_t worker, std::string_view folder, const char *name,
                                       const platform::FileStat &file, platform::FolderId folderId) {
        // When the policy counts linked files once, a file with more than one name is flagged,
        // with its folder and file ids.
        const bool once = policy.linksOnce() && file.links > 1;
        heaps[worker].offer(folder, name, policy.sizeOf(file), {folderId, file.id}, once);
    };
    const Beneath beneath = measureBeneath(engine, request, false, progress, offer, depth);
    // The merged heap strips nothing more: the rows it takes in already hold relative paths.
    LargestFiles all(n, 0);
    for (LargestFiles &heap : heaps)
        all.merge(heap);
    return {all.take(), beneath.total, beneath.unreadable, beneath.cancelled};
}

ScanResult largestFilesAsScan(const MeasureRequest &request, const LargestFilesResult &found)
{
    ScanResult result;
    result.total = found.total;
    result.fileCount = static_cast<std::int64_t>(found.files.size());
    result.unreadable = found.unreadable;
    result.cancelled = found.cancelled;
    result.title = {QFile::decodeName(QByteArray::fromStdString(request.folder())), filterTitleLine(request),
                    QStringLiteral("Total Size: ") + ChooseBestSizeScale(static_cast<long double>(found.total))};
    // "Cancelled" comes after the folder, filter and total lines.
    if (found.cancelled)
        result.title << QStringLiteral("Cancelled");
    for (const FileRow &file : found.files) {
        ScanBar bar;
        bar.sizeColumn = ChooseBestSizeScale(static_cast<long double>(file.bytes)) + barSeparator;
        bar.label = bar.sizeColumn + QFile::decodeName(QByteArray::fromStdString(file.path));
        bar.value = static_cast<double>(file.bytes);
        bar.bytes = file.bytes;
        // The key joined to the relative path gives the file's full path.
        bar.stringData = request.key() + file.path;
        result.bars.push_back(std::move(bar));
    }
    return result;
}
