#include "engine/measure/FindLargestFiles.h"

#include "engine/measure/LargestFiles.h"
#include "platform/DirReader.h"
#include "platform/LastFunctionName.h"

LargestFilesResult findLargestFiles(SizeEngine &engine, const MeasureRequest &request, std::size_t n,
                                    ScanProgress &progress, Depth depth)
{
    LastFunctionName = "findLargestFiles";
    const std::size_t baseLength = request.key().size();
    // One heap per walking thread, each written by its thread alone.
    std::vector<LargestFiles> heaps;
    for (int worker = 0; worker < engine.threadCount(); ++worker)
        heaps.emplace_back(n, baseLength);
    const MeasurePolicy &policy = request.policy();
    const MatchingFileHook offer = [&](std::size_t worker, std::string_view folder, const char *name,
                                       const platform::FileStat &file, platform::FolderId folderId) {
        const bool once = policy.linksOnce() && file.links > 1;
        heaps[worker].offer(folder, name, policy.sizeOf(file), {folderId, file.id}, once);
    };
    const Beneath beneath = measureBeneath(engine, request, false, progress, offer, depth);
    LargestFiles all(n, 0);
    for (LargestFiles &heap : heaps)
        all.merge(heap);
    return {all.take(), beneath.total, beneath.unreadable, beneath.cancelled};
}
