/*
 * Does the engine's measuring. It lists subfolders, sums the matching files lying in one folder,
 * and walks folders with a Walker whose results keep() writes to FFolderCache once the walk ends.
 * Requests for which stored() is true are answered by storedSubfolders, storedLooseFiles and
 * StoredWalk instead of by reading the folder. A ScanTurn admits one scan at a time and clears the
 * cancel flag and the counters when it begins. Each entry point sets LastFunctionName, and
 * measureFolders puts it back after keep when a walk throws.
 */
#include "engine/measure/SizeEngine.h"

#include "engine/cache/ByteSum.h"
#include "engine/filters/Matcher.h"
#include "engine/measure/StoredWalk.h"
#include "engine/request/MeasurePolicy.h"
#include "engine/measure/StoredWalk.h"
#include "engine/walk/ThreadCount.h"
#include "platform/DirReader.h"
#include "platform/LastFunctionName.h"

#include <algorithm>
#include <stdexcept>

SizeEngine::SizeEngine() : m_threads(defaultThreadCount()) {}

SizeEngine::ScanTurn::ScanTurn(SizeEngine &engine) : m_engine(engine)
{
    // Going on would clear the cancel flag and the counters under the scan that is running.
    if (engine.m_scanning)
        throw std::logic_error("A scan was started while another one runs");
    engine.m_scanning = true;
    // A cancel left from the last scan must not stop this one, and the counters start from zero
    // for the progress display.
    engine.FCancelScan = false;
    engine.m_counters.files = 0;
    engine.m_counters.bytes = 0;
    engine.m_counters.topsDone = 0;
    engine.m_counters.current.reset();
}

SizeEngine::ScanTurn::~ScanTurn()
{
    // The destructor also runs when a scan throws, so a failed scan does not block the next one.
    m_engine.m_scanning = false;
}

std::vector<std::string> SizeEngine::GetFolders(const std::string &path, WalkObserver &observer)
{
    LastFunctionName = "GetFolders";
    // A path that is not an existing folder lists nothing.
    if (!platform::isExistingFolder(path.c_str()))
        return {};
    return listFolders(withTrailingDelimiter(path), observer, nullptr);
}

std::vector<std::string> SizeEngine::GetFolders(const MeasureRequest &request, WalkObserver &observer, ListedIds *ids)
{
    LastFunctionName = "GetFolders";
    if (request.stored())
        return storedSubfolders(request, ids);
    return listFolders(request.key(), observer, ids);
}

std::vector<std::string> SizeEngine::listFolders(const std::string &base, WalkObserver &observer, ListedIds *ids)
{
    std::vector<std::string> folders;
    platform::DirReader dir(base.c_str());
    if (ids)
        ids->folder = dir.id();
    platform::DirEntry entry;
    // A cancel stops the listing partway and leaves the list partial.
    while (!cancelRequested() && dir.next(entry)) {
        observer.pump();
        if (!entry.isDirectory)
            continue;
        // base is a key ending in "/", so this yields the child's path without one.
        folders.push_back(base + entry.name);
        if (ids)
            ids->subfolders.push_back(entry.sizeKnown ? entry.stat.id : dir.idOf(entry));
    }
    return folders;
}

std::int64_t SizeEngine::GetTotalFileSize(const std::string &path, std::string_view filter, std::int64_t &fileCount,
                                          Unreadable *unreadable, WalkObserver &observer)
{
    LastFunctionName = "GetTotalFileSize";
    fileCount = 0;
    Unreadable ignored;
    // With no unreadable given, failures go to a local that is dropped.
    Unreadable &record = unreadable ? *unreadable : ignored;
    const MeasureRequest request(path, {QString(), std::string(filter), {}}, m_options);
    if (!request.exists()) {
        if (request.error())
            record.add(request.folder(), request.error());
        return 0;
    }
    return GetTotalFileSize(request, fileCount, record, observer);
}

std::int64_t SizeEngine::GetTotalFileSize(const MeasureRequest &request, std::int64_t &fileCount, Unreadable &record,
                                          WalkObserver &observer, const MatchingFileHook &matchingFile)
{
    LastFunctionName = "GetTotalFileSize";
    if (request.stored())
        return storedLooseFiles(request, fileCount, record, m_counters, observer, matchingFile);
    std::int64_t total = 0;
    fileCount = 0;
    int error = 0;
    const PreparedFilter &prepared = request.prepared();
    const MeasurePolicy &policy = request.policy();
    LinkSet links;
    const std::string &base = request.key();
    platform::DirReader dir(base.c_str());
    platform::DirEntry entry;
    std::uint64_t files = 0;
    // Every listed non-folder adds to files, matching or not; only matching sizes go into total.
    while (!cancelRequested() && dir.next(entry)) {
        observer.pump();
        if (entry.isDirectory)
            continue;
        ++files;
        if (prepared.matches(entry.name)) {
            // Cleared for each file so that an earlier failure does not mark a later one.
            error = 0;
            const platform::FileStat file = dir.statOf(entry, &error);
            // A folder where the listing saw a file or a link came since; its own size is no file's.
            if (file.directory)
                continue;
            // links lives only for this call, so whatever it tracks covers only this folder's
            // files.
            const std::int64_t size = policy.fileBytes(file, links);
            total = addBytes(total, size);
            // A file whose stat failed still adds its size and its count, but the hook does not
            // hear of it.
            if (error)
                record.add(base + entry.name, error);
            ++fileCount;
            if (matchingFile && !error)
                matchingFile(0, base, entry.name, file, dir.id());
        }
    }
    if (dir.error())
        record.add(request.folder(), dir.error());
    // The loose files are part of what a scan has seen, as the walk's files are.
    m_counters.files.fetch_add(files, std::memory_order_relaxed);
    // total is never negative here, so the cast keeps its value.
    m_counters.bytes.fetch_add(static_cast<std::uint64_t>(total), std::memory_order_relaxed);
    return total;
}

std::int64_t SizeEngine::GetDirweight(const std::string &path, bool useCache, std::string_view filter,
                                      WalkObserver &observer)
{
    return measureFolder(path, useCache, filter, observer).bytes;
}

FolderMeasure SizeEngine::measureFolder(const std::string &path, bool useCache, std::string_view filter,
                                        WalkObserver &observer)
{
    LastFunctionName = "GetDirweight";
    const MeasureRequest request(path, {QString(), std::string(filter), {}}, m_options);
    if (!request.exists()) {
        FolderMeasure none;
        if (request.error())
            none.unreadable.add(request.folder(), request.error());
        return none;
    }
    if (useCache) {
        const std::string &sizes = request.sizeKey();
        // A cached total under the same size key is returned with no walk.
        if (const TDirweight *entry = FFolderCache.find(request.key(), sizes))
            return {entry->GetFilterSize(sizes), entry->unreadable(sizes)};
    }
    return measureFolders(request, {request.folder()}, useCache, observer).front();
}

FolderMeasure SizeEngine::measureFolderAsOpened(const std::string &path, std::string_view filter,
                                                platform::FolderId &opened, WalkObserver &observer)
{
    LastFunctionName = "GetDirweight";
    // Cleared first, so a folder that is not there reports none.
    opened = {};
    const MeasureRequest request(path, {QString(), std::string(filter), {}}, m_options);
    if (!request.exists())
        return {};
    std::vector<platform::FolderId> tops;
    // No cached total is used, so the walk opens the folder itself and its identity is known.
    const FolderMeasure measured = measureFolders(request, {request.folder()}, false, observer, {}, &tops).front();
    if (!tops.empty())
        opened = tops.front();
    return measured;
}

std::vector<FolderMeasure> SizeEngine::measureFolders(const MeasureRequest &request,
                                                      const std::vector<std::string> &folders, bool useCache,
                                                      WalkObserver &observer, const MatchingFileHook &matchingFile,
                                                      std::vector<platform::FolderId> *openedTops)
{
    LastFunctionName = "GetDirweight";
    if (request.stored())
        return StoredWalk(FFolderCache, request, FCancelScan, m_counters, matchingFile).measure(folders, useCache, observer);
    // The Walker shares the engine's cache, cancel flag and counters; the cache is only written
    // afterwards, in keep.
    Walker walker(FFolderCache, request, FFolderCache.keyOf(request.sizeKey()), useCache, FCancelScan, m_counters);
    if (matchingFile)
        walker.tellMatchingFiles(matchingFile);
    std::vector<FolderMeasure> measures;
    try {
        measures = walker.measure(folders, m_threads, observer);
    } catch (...) {
        const char *failedIn = LastFunctionName;
        // What the walk finished before it threw is still cached; empty tops add no top totals.
        keep(walker, request.policy(), {}, {});
        // keep may reach functions that set LastFunctionName, so the name of the failing function
        // is put back.
        LastFunctionName = failedIn;
        throw;
    }
    keep(walker, request.policy(), folders, measures);
    if (openedTops)
        *openedTops = walker.openedTops();
    return measures;
}

// What a walk measured to its end goes into the cache, whether or not it was cancelled since.
// With hard links once, so do the tops it walked unless a cancel may have cut them: their totals
// cannot be summed from their subfolders'.
void SizeEngine::keep(Walker &walker, const MeasurePolicy &policy, const std::vector<std::string> &tops,
                      const std::vector<FolderMeasure> &sizes)
{
    // Once set, the flag stays set for later walks.
    m_fellBackToOne = m_fellBackToOne || walker.fellBackToOneThread();
    const std::string_view key = walker.sizeKey();
    for (const std::string &top : walker.walkedTops())
        FFolderCache.noteWalkRoot(top, key);
    // Each thread's measured folders go in, their nodes made on demand.
    for (MeasuredFolders &thread : walker.takeMeasured()) {
        for (MeasuredFolder &folder : thread)
            FFolderCache.add(cacheNodeOf(*folder.folder), key, folder.measure.bytes,
                             std::move(folder.measure.unreadable));
    }
    if (policy.totalIsSumOfParts() || cancelRequested())
        return;
    const std::vector<std::string> &walked = walker.walkedTops();
    // Both bounds hold, so tops and sizes of different lengths never index out of range.
    for (std::size_t i = 0; i < tops.size() && i < sizes.size(); ++i) {
        // walkedTops are in key form, so each top gets its trailing "/" before the lookup.
        std::string top = withTrailingDelimiter(tops[i]);
        if (std::find(walked.begin(), walked.end(), top) != walked.end())
            FFolderCache.add(std::move(top), key, sizes[i].bytes, sizes[i].unreadable);
    }
}

// The cache's folder for one the walk met, made with those above it that the cache lacks: each
// once, as the walked folder keeps it.
FolderCache::Node SizeEngine::cacheNodeOf(const WalkedFolder &folder)
{
    // A member vector, reused so that no allocation is needed per folder.
    std::vector<const WalkedFolder *> &missing = m_missing;
    missing.clear();
    const WalkedFolder *known = &folder;
    // Climbs until a folder that already has a cache node, collecting those without one.
    for (; known && known->cached == FolderCache::None; known = known->parent)
        missing.push_back(known);
    // Made top-down so that each parent's node exists before its child's: for a/b/c with only a
    // cached, missing is [c, b] and b is made before c.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const WalkedFolder &walked = **it;
        // A folder with no parent is made from its name alone.
        walked.cached = walked.parent ? FFolderCache.make(walked.parent->cached, walked.name)
                                      : FFolderCache.make(walked.name);
    }
    return folder.cached;
}

bool SizeEngine::FileMatchesFilter(std::string_view fileName, std::string_view filter)
{
    LastFunctionName = "FileMatchesFilter";
    std::vector<std::string> pieces;
    // A name matches when any ";"-separated piece, trimmed, matches it.
    split(filter, ";", pieces);
    for (const std::string &piece : pieces) {
        if (MatchStrings(fileName, trimControlAndBlank(piece)))
            return true;
    }
    return false;
}

void SizeEngine::ClearFolderCache(std::string_view filter)
{
    LastFunctionName = "ClearFolderCache";
    // Only totals under the current options and this filter are dropped.
    FFolderCache.clear(sizeKey(filter, m_options));
}

void SizeEngine::ClearFolderCache()
{
    LastFunctionName = "ClearFolderCache";
    FFolderCache.clear();
}

void SizeEngine::forgetFolderAndAbove(const std::string &path)
{
    // The trailing delimiter puts the path in key form for the lookup.
    FFolderCache.eraseWithAncestors(withTrailingDelimiter(path));
}
