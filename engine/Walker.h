#pragma once

#include "engine/FolderCache.h"
#include "engine/Matcher.h"
#include "engine/MeasurePolicy.h"
#include "engine/Unreadable.h"
#include "platform/DescriptorBudget.h"
#include "platform/FolderChain.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class MeasureRequest;
class WalkObserver;
class WorkerThreads;
namespace platform {
class DirReader;
struct DirEntry;
struct FileStat;
}

// A folder's matching bytes with what could not be read beneath it.
struct FolderMeasure {
    std::int64_t bytes = 0;
    Unreadable unreadable;
};

// A folder a walk entered or met, known by its own name and the folder above it, so that a walk
// keeps no path per folder; its path is made when needed. It lives as long as its walker.
struct WalkedFolder {
    const WalkedFolder *parent; // null for a top, whose name is its path without the trailing "/"
    std::string name;
    platform::FolderId id;
    std::size_t pathLength; // its path's, with the trailing "/"
    // Its folder in the cache: found as the walk went down, or made when its total is kept.
    mutable FolderCache::Node cached;

    // Puts its path, with the trailing "/", into path.
    void pathInto(std::string &path) const;
};

// A folder below a walk's top that the walk measured to its end, for the cache.
struct MeasuredFolder {
    const WalkedFolder *folder;
    FolderMeasure measure;
};

// Files listed and matching bytes read from disk so far; relaxed counters for a progress display.
struct WalkCounters {
    std::atomic<std::uint64_t> files{0};
    std::atomic<std::uint64_t> bytes{0};
};

// Told of each matching file a walk counts, on the thread that walks it, so it may run on several
// threads at once: folder is the path of the file's folder ending in "/", name is valid during
// the call only. A file whose status could not be read is not told of: it counts as unreadable.
using MatchingFileHook = std::function<void(std::string_view folder, const char *name, const platform::FileStat &file)>;

// An observer that does nothing with what it is told.
class WalkObserver;
WalkObserver &quietObserver();

// Walks folders and only walks: it reads the cache, never writes it, and hands the engine what
// it measured. Each thread walks with an explicit stack of frames, so depth costs memory, never
// call stack. With one thread the asking thread walks, subfolder after subfolder; with more,
// subfolders go to worker threads while the descriptor budget has room, and the asking thread
// only waits, pumping the observer.
class Walker {
public:
    // Files are matched by the request's filter and sized as its policy says; cached totals are
    // looked up by sizeKey (the request's, as the cache keeps it).
    Walker(const FolderCache &cache, const MeasureRequest &request, std::string_view sizeKey, bool useCache,
           const std::atomic<bool> &cancel, WalkCounters &counters);
    ~Walker();
    Walker(const Walker &) = delete;
    Walker &operator=(const Walker &) = delete;

    // Measures each folder (missing ones count 0), stopping at the cancel request; the sums of a
    // cancelled walk are partial. A failure in any thread is rethrown here once every thread has
    // stopped, with LastFunctionName as that thread recorded it.
    std::vector<FolderMeasure> measure(const std::vector<std::string> &folders, int threads, WalkObserver &observer);

    // Every folder below the tops that was measured to its end, tops excluded: a folder whose walk
    // the cancel cut is not among them, one that ended before it is. Valid while the walker lives.
    std::vector<MeasuredFolder> takeMeasured();
    // The keys of the tops that were walked rather than found in the cache.
    const std::vector<std::string> &walkedTops() const { return m_walkedTops; }
    // Tells hook of every matching file the walks from now on count; hook must outlive them.
    void tellMatchingFiles(const MatchingFileHook &hook) { m_matchingFile = &hook; }
    std::string_view sizeKey() const { return m_sizeKey; }
    // Whether more threads were asked for but none could be started, so the asking thread walked.
    bool fellBackToOneThread() const { return m_fellBackToOne; }

    struct Stack;

private:
    struct Frame;
    struct Job;
    struct Handed;
    struct PerThread;

    FolderMeasure measureTop(const std::string &folder, std::string &walked);
    const WalkedFolder &met(const WalkedFolder *parent, const char *name, platform::FolderId id,
                            FolderCache::Node cached);
    bool walkSubtree(Job &job, FolderMeasure &result);
    bool stopped() const;
    bool awaitDescriptor(int &noneHeld);
    void fail();
    void measureOnThreads(const std::vector<std::string> &folders, WorkerThreads &workers, WalkObserver &observer,
                          std::vector<FolderMeasure> &results, std::vector<std::string> &walked);

    const FolderCache &m_cache;
    std::string_view m_sizeKey;
    const MeasurePolicy &m_policy;
    bool m_useCache;
    const std::atomic<bool> &m_cancel;
    WalkCounters &m_counters;
    const PreparedFilter &m_prepared;
    platform::DescriptorBudget m_descriptors;
    const MatchingFileHook *m_matchingFile = nullptr;
    WalkObserver *m_pumped = nullptr; // the observer pumped per entry, when the asking thread walks
    WorkerThreads *m_workers = nullptr; // those subfolders go to, when the walk has any
    bool m_fellBackToOne = false;
    std::unique_ptr<PerThread> m_measured; // what each thread measured to its end
    std::vector<std::string> m_walkedTops;
    std::atomic<bool> m_failed{false};
    std::mutex m_failureLock;
    std::exception_ptr m_failure;
    const char *m_failedIn = "";
};
