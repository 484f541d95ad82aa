#include "engine/export/ExportWalk.h"

#include "engine/cache/FolderCache.h"
#include "engine/filters/ActiveFilter.h"
#include "engine/request/MeasureRequest.h"
#include "engine/walk/Walker.h"
#include "platform/DirReader.h"
#include "platform/LastFunctionName.h"

#include <deque>
#include <mutex>

ExportResult exportScan(const std::string &folder, const MeasureOptions &options, ExportOutput &output,
                        const ExportHeader &header, const std::atomic<bool> &cancel, int threads)
{
    LastFunctionName = "exportScan";
    MeasureOptions walked;
    walked.oneFileSystem = options.oneFileSystem;
    walked.skip = options.skip;
    const MeasureRequest request(folder, filterAtPosition({}, 0), walked);
    ExportResult result;
    result.exists = request.exists();
    if (!result.exists)
        return result;

    // The folder itself is listed as a scan lists it (a link to it followed): its files, and its
    // subfolders as the policy decides about them. Each one let in is a top of the walk, which one
    // of its threads walks whole, so that what each thread writes nests.
    ScanExport written(output, request.folder(), header);
    platform::DirReader root(request.key().c_str());
    if (!root.isOpen()) {
        if (root.error())
            result.unreadable.add(request.folder(), root.error());
        written.finish(root.error() != 0);
        return result;
    }
    written.listing(request.folder(), root);
    const MeasurePolicy &policy = request.policy();
    std::vector<std::string> tops;
    platform::DirEntry entry;
    while (!cancel.load(std::memory_order_relaxed) && root.next(entry)) {
        if (!entry.isDirectory) {
            int error = 0;
            const platform::FileStat status = root.statOf(entry, &error);
            if (error)
                result.unreadable.add(request.key() + entry.name, error);
            // A file that vanished since it was listed, or a folder now, is no file of it.
            if (error || (status.links > 0 && !status.directory))
                written.file(entry.name, status, error);
            continue;
        }
        dev_t device = 0;
        if (const char *why =
                policy.leftOut(entry.name, request.device(), [&] { return device = root.idOf(entry).device; }))
            written.leftOut(entry.name, why, device);
        else
            tops.push_back(request.key() + entry.name);
    }
    if (root.error())
        result.unreadable.add(request.folder(), root.error());
    written.listed(root);
    written.flush();
    root.finish();

    std::mutex outputLock;
    std::deque<ScanExport> parts;
    const RecorderOf partOf = [&](std::size_t) -> TreeRecorder & {
        return parts.emplace_back(output, outputLock, root.status().id.device);
    };
    const FolderCache none;
    WalkCounters counters;
    Walker walker(none, request, request.sizeKey(), false, cancel, counters);
    walker.recordTree(partOf);
    for (const FolderMeasure &measure : walker.measure(tops, threads, quietObserver()))
        result.unreadable.add(measure.unreadable);
    result.cancelled = cancel.load();
    if (!result.cancelled) {
        written.folderDone(true);
        written.finish(false);
    }
    return result;
}
