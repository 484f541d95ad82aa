#pragma once

#include "engine/cache/FolderCache.h"
#include "engine/cache/Unreadable.h"
#include "engine/request/MeasureOptions.h"
#include "engine/request/MeasureRequest.h"
#include "engine/walk/WalkObserver.h"
#include "engine/walk/Walker.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Which folder GetFolders listed and the subfolders it found there, in the order of its list.
struct ListedIds {
    platform::FolderId folder;
    std::vector<platform::FolderId> subfolders;
};

// Measures folders: their subfolders, the matching files directly in them and the matching
// bytes anywhere beneath them, keeping every subfolder total it computes per filter string.
// Paths are byte strings, with or without their trailing "/"; cache keys end in exactly one.
// Only the engine writes its cache, on the thread that calls it, once a walk is over.
class SizeEngine {
public:
    SizeEngine();

    // These take a path and a filter string and measure under the options set last.
    std::vector<std::string> GetFolders(const std::string &path, WalkObserver &observer = quietObserver());
    std::int64_t GetTotalFileSize(const std::string &path, std::string_view filter, std::int64_t &fileCount,
                                  Unreadable *unreadable = nullptr, WalkObserver &observer = quietObserver());
    std::int64_t GetDirweight(const std::string &path, bool useCache, std::string_view filter,
                              WalkObserver &observer = quietObserver());
    // GetDirweight with what could not be read beneath the folder.
    FolderMeasure measureFolder(const std::string &path, bool useCache, std::string_view filter,
                                WalkObserver &observer = quietObserver());
    // Walks the folder at path whole, no cached total used, and says in opened which folder the
    // walk found there (none when it found no folder): a path may lead through a link swapped in
    // meanwhile, and only the identity tells what was measured.
    FolderMeasure measureFolderAsOpened(const std::string &path, std::string_view filter, platform::FolderId &opened,
                                        WalkObserver &observer = quietObserver());

    // Under a request, whose folder was found to be there. Its subfolders' paths, in listing order;
    // ids, when given, receives which folder was listed and which each subfolder was.
    std::vector<std::string> GetFolders(const MeasureRequest &request, WalkObserver &observer,
                                        ListedIds *ids = nullptr);
    // The matching files lying directly in the request's folder, what could not be read of them
    // going into unreadable; matchingFile hears of them as worker 0.
    std::int64_t GetTotalFileSize(const MeasureRequest &request, std::int64_t &fileCount, Unreadable &unreadable,
                                  WalkObserver &observer, const MatchingFileHook &matchingFile = {});
    // Measures each folder (the request's or ones beneath it, as the request's policy decides
    // about their subfolders) on the engine's threads, stopping at a cancel. matchingFile, when
    // given, is told of every matching file that the walk counts, by workers below threadCount().
    // openedTops, when given, receives which folder the walk opened for each (the Walker's).
    std::vector<FolderMeasure> measureFolders(const MeasureRequest &request, const std::vector<std::string> &folders,
                                              bool useCache, WalkObserver &observer,
                                              const MatchingFileHook &matchingFile = {},
                                              std::vector<platform::FolderId> *openedTops = nullptr);
    bool FileMatchesFilter(std::string_view fileName, std::string_view filter);
    void ClearFolderCache(std::string_view filter);
    void ClearFolderCache();
    // Forgets the totals of path and of every folder above it, for every filter: what changes
    // when something beneath path is removed. Totals of other folders stay.
    void forgetFolderAndAbove(const std::string &path);
    const FolderCache &folderCache() const { return FFolderCache; }

    // The cancel request: set by Cancel (or a signal handler; it only stores a lock-free atomic),
    // cleared when a scan begins, read by the walk before every entry. Once set, the walks under
    // way stop and the totals they cut are not cached; folders measured to their end keep theirs.
    void requestCancel() { FCancelScan.store(true, std::memory_order_relaxed); }
    bool cancelRequested() const { return FCancelScan.load(std::memory_order_relaxed); }
    void clearCancel() { FCancelScan.store(false, std::memory_order_relaxed); }

    // Files listed and matching bytes read from disk since the scan began, for a progress display;
    // cheap to read from the observer while a walk runs on other threads.
    std::uint64_t filesSeen() const { return m_counters.files.load(std::memory_order_relaxed); }
    std::uint64_t bytesSeen() const { return m_counters.bytes.load(std::memory_order_relaxed); }
    // The folders of a measureFolders list measured so far, in whatever order the threads end them.
    std::uint64_t foldersMeasured() const { return m_counters.topsDone.load(std::memory_order_relaxed); }
    // The folder the walk came to last since the previous call, into path; false when none.
    // Meant to be called every so often: the walk keeps only the first folder after each call.
    bool takeCurrentFolder(std::string &path) { return m_counters.current.take(path); }

    // One scan at a time: a scan holds its turn while it runs; beginScan() clears the cancel
    // request and the progress counters. A second scan while one runs (from inside its observer)
    // is a fault of the caller: scanning() lets it drop the request instead.
    class ScanTurn {
    public:
        explicit ScanTurn(SizeEngine &engine);
        ~ScanTurn();
        ScanTurn(const ScanTurn &) = delete;
        ScanTurn &operator=(const ScanTurn &) = delete;

    private:
        SizeEngine &m_engine;
    };
    bool scanning() const { return m_scanning; }

    // How many threads a walk uses; 1 walks on the calling thread. With more, the calling thread
    // only waits for them, pumping the observer.
    void setThreadCount(int threads) { m_threads = threads < 1 ? 1 : threads; }
    int threadCount() const { return m_threads; }
    // Whether a walk had to go on the calling thread alone, as no other thread could be started.
    bool fellBackToOneThread() const { return m_fellBackToOne; }

    // The options every measuring goes by from now on. Totals are cached per filter string and
    // options: one measured under other options is never served, and ClearFolderCache(filter)
    // drops the current options' totals only. With hard links once, a folder walked as a whole
    // keeps its own total too, and a walk uses no cached totals inside it: those do not say which
    // linked files they counted.
    void setMeasureOptions(MeasureOptions options) { m_options = std::move(options); }
    const MeasureOptions &measureOptions() const { return m_options; }

private:
    // The subfolders of the folder whose key is base.
    std::vector<std::string> listFolders(const std::string &base, WalkObserver &observer, ListedIds *ids);
    FolderCache::Node cacheNodeOf(const WalkedFolder &folder);
    void keep(Walker &walker, const MeasurePolicy &policy, const std::vector<std::string> &tops,
              const std::vector<FolderMeasure> &sizes);

    FolderCache FFolderCache;
    std::atomic<bool> FCancelScan{false};
    WalkCounters m_counters;
    int m_threads;
    bool m_fellBackToOne = false;
    bool m_scanning = false;
    MeasureOptions m_options;
    std::vector<const WalkedFolder *> m_missing; // cacheNodeOf()'s, kept to spare an allocation per folder
};
