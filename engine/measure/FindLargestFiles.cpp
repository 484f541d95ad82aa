// Before Qt: its emit macro breaks the thread library's headers.
#include <tbb/enumerable_thread_specific.h>

#include "engine/measure/FindLargestFiles.h"

#include "engine/measure/LargestFiles.h"
#include "platform/DirReader.h"
#include "platform/LastFunctionName.h"

// Collects the n largest matching files beneath the request's folder. Each walking thread offers
// its files to its own LargestFiles, and these are merged once the walk returns.
LargestFilesResult findLargestFiles(SizeEngine &engine, const MeasureRequest &request, std::size_t n,
                                    ScanProgress &progress, Depth depth)
{
    LastFunctionName = "findLargestFiles";
    const std::size_t baseLength = request.key().size();
    // Each thread's container is built from (n, baseLength) the first time that thread calls
    // local().
    tbb::enumerable_thread_specific<LargestFiles> heaps(n, baseLength);
    const MeasurePolicy &policy = request.policy();
    const MatchingFileHook offer = [&](std::string_view folder, const char *name, const platform::FileStat &file,
                                       platform::FolderId folderId) {
        // Set only when hard links count once and this name is one of several links.
        const bool once = policy.linksOnce() && file.links > 1;
        heaps.local().offer(folder, name, policy.sizeOf(file), {folderId, file.id}, once);
    };
    const Beneath beneath = measureBeneath(engine, request, false, progress, offer, depth);
    LargestFiles all(n, 0);
    // Iterates every thread's container that was created, merging after measureBeneath has
    // returned.
    for (LargestFiles &heap : heaps)
        all.merge(heap);
    return {all.take(), beneath.total, beneath.unreadable, beneath.cancelled};
}
