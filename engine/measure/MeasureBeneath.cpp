#include "engine/measure/MeasureBeneath.h"

#include "engine/cache/ByteSum.h"

#include <QFile>

namespace {

// Tells progress each subfolder's position in the whole list when only some are measured.
class ListPositions : public WalkObserver {
public:
    ListPositions(WalkObserver &progress, const std::vector<Subfolder> &folders, const std::vector<std::size_t> &measured)
        : m_progress(progress), m_folders(folders), m_measured(measured)
    {
    }
    void pump() override { m_progress.pump(); }
    void measuringSubfolder(std::size_t index, const std::string &) override
    {
        m_progress.measuringSubfolder(m_measured[index], m_folders[m_measured[index]].path);
    }

private:
    WalkObserver &m_progress;
    const std::vector<Subfolder> &m_folders;
    const std::vector<std::size_t> &m_measured;
};

// The subfolders' totals as a cancelled walk of their folder as a whole left them: those it
// measured to their end are in the cache, the others are cut.
std::vector<FolderMeasure> finishedBeforeCancel(const SizeEngine &engine, const MeasureRequest &request,
                                                const std::vector<std::string> &paths)
{
    std::vector<FolderMeasure> sizes(paths.size());
    const std::string &key = request.sizeKey();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (const TDirweight *entry = engine.folderCache().find(withTrailingDelimiter(paths[i]), key))
            sizes[i] = {entry->GetFilterSize(key), entry->unreadable(key)};
        else
            sizes[i].cut = true;
    }
    return sizes;
}

} // namespace

Beneath measureBeneath(SizeEngine &engine, const MeasureRequest &request, bool useCache, ScanProgress &progress,
                       const MatchingFileHook &matchingFile, Depth depth)
{
    Beneath result;
    const SizeEngine::ScanTurn turn(engine);
    if (!request.exists()) {
        if (request.error())
            result.unreadable.add(request.folder(), request.error());
        return result;
    }
    if (depth == Depth::Whole) {
        ListedIds listed;
        std::vector<std::string> paths = engine.GetFolders(request, progress, &listed);
        result.folder = listed.folder;
        for (std::size_t i = 0; i < paths.size(); ++i)
            result.subfolders.push_back({std::move(paths[i]), listed.subfolders[i], {}, nullptr});
        progress.measuringBegins(QFile::decodeName(QByteArray::fromStdString(request.folder())),
                                 result.subfolders.size());
    }
    const MeasurePolicy &policy = request.policy();
    // A walk of the folder as a whole tells of its loose files itself.
    const bool walkedWhole = !policy.totalIsSumOfParts() && depth == Depth::Whole;
    result.looseBytes = engine.GetTotalFileSize(request, result.looseFiles, result.looseUnreadable, progress,
                                                walkedWhole ? MatchingFileHook() : matchingFile);
    result.total = result.looseBytes;
    result.unreadable = result.looseUnreadable;
    if (depth == Depth::DirectlyIn) {
        result.cancelled = engine.cancelRequested();
        return result;
    }

    std::vector<std::size_t> measured; // positions in subfolders of those measured
    std::vector<std::string> measuredPaths;
    for (std::size_t i = 0; i < result.subfolders.size(); ++i) {
        Subfolder &folder = result.subfolders[i];
        folder.leftOut = request.leftOut(folder.path);
        if (!folder.leftOut) {
            measured.push_back(i);
            measuredPaths.push_back(folder.path);
        }
    }
    // The progress follows the list's order, also when threads measure several subfolders at once.
    ListPositions positions(progress, result.subfolders, measured);
    std::vector<FolderMeasure> sizes;
    if (policy.totalIsSumOfParts()) {
        sizes = engine.measureFolders(request, measuredPaths, useCache, positions, matchingFile);
        for (const FolderMeasure &size : sizes) {
            result.total = addBytes(result.total, size.bytes);
            result.unreadable.add(size.unreadable);
        }
    } else if (walkedWhole) {
        // Measured as one, a file linked from two subfolders counts once; the walk leaves the
        // subfolders' own totals in the cache for their bars.
        const FolderMeasure whole = engine.measureFolders(request, {request.folder()}, useCache, progress,
                                                          matchingFile).front();
        result.total = whole.bytes;
        result.unreadable = whole.unreadable;
        if (!engine.cancelRequested())
            sizes = engine.measureFolders(request, measuredPaths, true, positions);
        else
            sizes = finishedBeforeCancel(engine, request, measuredPaths);
    }
    for (std::size_t k = 0; k < sizes.size(); ++k)
        result.subfolders[measured[k]].measure = std::move(sizes[k]);
    result.cancelled = engine.cancelRequested();
    return result;
}
