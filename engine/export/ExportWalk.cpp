#include "engine/export/ExportWalk.h"

#include "engine/filters/ActiveFilter.h"
#include "engine/cache/FolderCache.h"
#include "engine/request/MeasureRequest.h"
#include "engine/walk/Walker.h"
#include "platform/DirReader.h"
#include "platform/LastFunctionName.h"

ExportResult exportScan(const std::string &folder, const MeasureOptions &options, ExportOutput &output,
                        const ExportHeader &header, const std::atomic<bool> &cancel)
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
    // The walk does not follow a link at its top, which the folder given may be; its "." is none.
    const bool link = !platform::linkStatus(request.folder().c_str()).directory;
    const std::vector<std::string> tops{link ? request.key() + "." : request.folder()};

    const FolderCache none;
    WalkCounters counters;
    Walker walker(none, request, request.sizeKey(), false, cancel, counters);
    ScanExport written(output, request.folder(), header);
    walker.recordTree(written);
    FolderMeasure measure = walker.measure(tops, 1, quietObserver()).front();
    result.cancelled = cancel.load();
    if (!result.cancelled)
        written.finish(measure.unreadable.count > 0);
    result.unreadable = std::move(measure.unreadable);
    return result;
}
