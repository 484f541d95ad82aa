/*
 * Drives the measuring of folders and keeps their totals in a cache keyed by path and filter. A
 * ScanTurn marks a scan as running, refuses a second one and resets the cancel flag and the shared
 * counters. GetFolders and GetTotalFileSize each read one directory listing, for its subfolders
 * and for its matching loose files, and both stop early once cancelling is requested.
 * measureFolder serves a cached total when there is one and otherwise passes its folder to
 * measureFolders. That method hands the folders to a Walker sharing the cache, the cancel flag and
 * the counters, and then moves what the walker measured into the cache through keep, whether or
 * not the walk failed.
 */
#include "engine/SizeEngine.h"

#include "engine/ByteSum.h"
#include "engine/Matcher.h"
#include "engine/ThreadCount.h"
#include "platform/DirReader.h"
#include "platform/LastFunctionName.h"

#include <stdexcept>

// The default thread count comes from defaultThreadCount.
SizeEngine::SizeEngine() : m_threads(defaultThreadCount()) {}

SizeEngine::ScanTurn::ScanTurn(SizeEngine &engine) : m_engine(engine)
{
    // Throwing from the constructor means no destructor runs, so the scan already running keeps
    // its flag.
    if (engine.m_scanning)
        throw std::logic_error("A scan was started while another one runs");
    engine.m_scanning = true;
    engine.FCancelScan = false;
    engine.m_counters.files = 0;
    engine.m_counters.bytes = 0;
}

SizeEngine::ScanTurn::~ScanTurn()
{
    m_engine.m_scanning = false;
}

std::vector<std::string> SizeEngine::GetFolders(const std::string &path, WalkObserver &observer)
{
    LastFunctionName = "GetFolders";
    std::vector<std::string> folders;
    // A missing folder yields an empty list with nothing recorded as unreadable.
    if (!platform::isExistingFolder(path.c_str()))
        return folders;
    const std::string base = withTrailingDelimiter(path);
    platform::DirReader dir(base.c_str());
    platform::DirEntry entry;
    // Cancelling is checked before each entry, so a cancelled listing returns the folders found so
    // far.
    while (!cancelRequested() && dir.next(entry)) {
        observer.pump();
        if (entry.isDirectory)
            folders.push_back(base + entry.name);
    }
    return folders;
}

std::int64_t SizeEngine::GetTotalFileSize(const std::string &path, std::string_view filter, std::int64_t &fileCount,
                                          Unreadable *unreadable, WalkObserver &observer)
{
    LastFunctionName = "GetTotalFileSize";
    std::int64_t total = 0;
    // The count is reset first, so it reads 0 on every early return.
    fileCount = 0;
    Unreadable ignored;
    // Without a caller's record, errors go into a local one that is discarded.
    Unreadable &record = unreadable ? *unreadable : ignored;
    int error = 0;
    if (!platform::isExistingFolder(path.c_str(), &error)) {
        // Only a nonzero error code is recorded.
        if (error)
            record.add(path, error);
        return 0;
    }
    const PreparedFilter prepared(filter);
    const std::string base = withTrailingDelimiter(path);
    platform::DirReader dir(base.c_str());
    platform::DirEntry entry;
    while (!cancelRequested() && dir.next(entry)) {
        observer.pump();
        // A matching file counts toward fileCount even when its size could not be read.
        if (!entry.isDirectory && prepared.matches(entry.name)) {
            error = 0;
            total = addBytes(total, dir.sizeOf(entry, &error));
            if (error)
                record.add(base + entry.name, error);
            ++fileCount;
        }
    }
    // A listing error is recorded against the folder itself, after its readable entries were
    // summed.
    if (dir.error())
        record.add(path, dir.error());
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
    // Both measuring paths record the name GetDirweight.
    LastFunctionName = "GetDirweight";
    int error = 0;
    if (!platform::isExistingFolder(path.c_str(), &error)) {
        FolderMeasure none;
        if (error)
            none.unreadable.add(path, error);
        return none;
    }
    if (useCache) {
        // The key carries exactly one trailing '/', as the cache expects; a hit returns without
        // walking.
        if (const TDirweight *entry = FFolderCache.find(withTrailingDelimiter(path), filter))
            return {entry->GetFilterSize(filter), entry->unreadable(filter)};
    }
    // The walker gives one result per folder, so front() is this folder's.
    return measureFolders({path}, useCache, filter, observer).front();
}

std::vector<FolderMeasure> SizeEngine::measureFolders(const std::vector<std::string> &folders, bool useCache,
                                                      std::string_view filter, WalkObserver &observer)
{
    LastFunctionName = "GetDirweight";
    Walker walker(FFolderCache, filter, useCache, FCancelScan, m_counters);
    std::vector<FolderMeasure> sizes;
    try {
        sizes = walker.measure(folders, m_threads, observer);
    } catch (...) {
        // keep may record other names, so the walker's name is saved and restored for the rethrown
        // failure.
        const char *failedIn = LastFunctionName;
        keep(walker);
        LastFunctionName = failedIn;
        throw;
    }
    keep(walker);
    return sizes;
}

// What a walk measured to its end goes into the cache, whether or not it was cancelled since.
void SizeEngine::keep(Walker &walker)
{
    // Once any walk falls back to one thread, the flag stays set.
    m_fellBackToOne = m_fellBackToOne || walker.fellBackToOneThread();
    const std::string_view filter = walker.filter();
    // Notes each top the walker actually walked as a walk root for this filter.
    for (const std::string &key : walker.walkedTops())
        FFolderCache.noteWalkRoot(key, filter);
    for (MeasuredFolder &folder : walker.takeMeasured())
        FFolderCache.add(std::move(folder.key), filter, folder.measure.bytes, std::move(folder.measure.unreadable));
}

bool SizeEngine::FileMatchesFilter(std::string_view fileName, std::string_view filter)
{
    LastFunctionName = "FileMatchesFilter";
    // The filter is split on ';' and each piece trimmed, so "*.jpg; *.png" tries "*.jpg" and then
    // "*.png"; the first match wins.
    std::vector<std::string> pieces;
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
    // Drops only this filter's totals.
    FFolderCache.clear(filter);
}

void SizeEngine::ClearFolderCache()
{
    LastFunctionName = "ClearFolderCache";
    FFolderCache.clear();
}
