#pragma once

#include "engine/cache/FolderCache.h"
#include "engine/cache/Unreadable.h"
#include "engine/filters/Matcher.h"
#include "engine/request/MeasurePolicy.h"
#include "engine/walk/CurrentFolder.h"
#include "platform/DescriptorBudget.h"
#include "platform/FolderChain.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class MeasureRequest;
class TreeRecorder;
class WalkObserver;
namespace platform {
class DirReader;
struct DirEntry;
struct FileStat;
}

// A folder's matching bytes with what could not be read beneath it.
struct FolderMeasure {
    std::int64_t bytes = 0;
    Unreadable unreadable;
    bool cut = false; // a cancel stopped it before its end: bytes is what was read of it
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
// A deque, so a list that grows is never copied: a large tree's list spans many pages.
using MeasuredFolders = std::deque<MeasuredFolder>;

// Files listed and matching bytes read from disk so far, the folders of the list measured (in
// whatever order they end) and the folder being read; for a progress display.
struct WalkCounters {
    std::atomic<std::uint64_t> files{0};
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> topsDone{0};
    CurrentFolder current;
};

// Told of each matching file a walk counts, on the thread that walks it, so it may run on several
// threads at once: worker is that thread's number in the walk, from 0 and below the threads the
// walk was asked for (0 when the asking thread walks), so a hook may keep one slot per worker;
// folder is the path of the file's folder ending in "/", name is valid during the call only;
// folderId is the folder's as the walk found it. A file whose status could not be read is not
// told of: it counts as unreadable.
using MatchingFileHook = std::function<void(std::size_t worker, std::string_view folder, const char *name,
                                            const platform::FileStat &file, platform::FolderId folderId)>;

// The recorder of the thread in a slot of a recording walk.
using RecorderOf = std::function<TreeRecorder &(std::size_t slot)>;

// An observer that does nothing with what it is told.
class WalkObserver;
WalkObserver &quietObserver();

// Walks folders and only walks: it reads the cache, never writes it, and hands the engine what
// it measured. With one thread the asking thread walks, folder after folder, pumping the observer
// per entry; with more, the walk's own threads walk and the asking thread only waits, pumping.
//
// A thread walks depth first with an explicit stack of frames: it lists a folder whole, counting
// its files and noting its subfolders' names, then enters them one by one. So depth costs memory
// (a frame, the folder's record and the names not yet entered), never call stack, and only a
// folder with subfolders left to enter keeps its descriptor. A thread with nothing to do takes a
// subfolder not yet entered from the frame nearest the top of another thread's stack, where the
// most work lies; a folder is handed over only so, to a thread that is idle, and a folder's only
// subfolder never is. A thread whose folder waits for subfolders others took meanwhile walks what
// it takes on the same explicit stack, above the waiting frame: nothing nests on the call stack.
// Such walks pile up only while a thread waits and finds work, one per subfolder taken, so what a
// thread holds stays within the folders of the tree, as for one thread; a waiting thread that
// sleeps holds no descriptor, so the threads it waits for can always open theirs.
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
    // cancelled walk are partial, and those the cancel stopped short are marked cut. A failure in any thread is rethrown here once every thread has
    // stopped, with LastFunctionName as that thread recorded it.
    std::vector<FolderMeasure> measure(const std::vector<std::string> &folders, int threads, WalkObserver &observer);

    // Every folder below the tops that was measured to its end, tops excluded: a folder whose walk
    // the cancel cut is not among them, one that ended before it is. Valid while the walker lives.
    // One list per thread, each in the order its folders ended.
    std::vector<MeasuredFolders> takeMeasured();
    // The keys of the tops that were walked rather than found in the cache.
    const std::vector<std::string> &walkedTops() const { return m_walkedTops; }
    // Which folder each top of the last measure() was when the walk opened it; none for a top not
    // opened (missing, cached, a link). A path can lead elsewhere by then: this is what was measured.
    const std::vector<platform::FolderId> &openedTops() const { return m_openedTops; }
    // Tells hook of every matching file the walks from now on count; hook must outlive them.
    void tellMatchingFiles(const MatchingFileHook &hook) { m_matchingFile = &hook; }
    // Tells the recorder of each thread of the walks from now on of everything that thread meets.
    // A recording walk takes each top whole on one thread, none taking work from another, so that
    // what a recorder is told nests; it keeps no folder once it is done, so takeMeasured() has
    // nothing and its memory follows the depth of the tree, not its size. recorderOf is asked on
    // the calling thread, once for each thread slot; the recorders must outlive the walks.
    void recordTree(const RecorderOf &recorderOf) { m_recorderOf = &recorderOf; }
    std::string_view sizeKey() const { return m_sizeKey; }
    // Whether more threads were asked for but none could be started, so the asking thread walked.
    bool fellBackToOneThread() const { return m_fellBackToOne; }
    // How many times a thread of any walk of this process slept to wait for another to give a
    // descriptor back; lets tests see that a walk did not wait on itself.
    static std::uint64_t descriptorWaits();

private:
    struct Frame;
    struct Segment;
    class Thread;

    bool stopped() const
    {
        return m_cancel.load(std::memory_order_relaxed) || m_failed.load(std::memory_order_relaxed);
    }
    void fail();
    void walkOnThreads(int threads, WalkObserver &observer);
    // Wakes the threads that wait for work or for subfolders they gave away.
    void tellWaiting();

    const FolderCache &m_cache;
    std::string_view m_sizeKey;
    const MeasurePolicy &m_policy;
    bool m_useCache;
    const std::atomic<bool> &m_cancel;
    WalkCounters &m_counters;
    const PreparedFilter &m_prepared;
    platform::DescriptorBudget m_descriptors;
    const MatchingFileHook *m_matchingFile = nullptr;
    const RecorderOf *m_recorderOf = nullptr;
    bool m_fellBackToOne = false;
    std::vector<std::unique_ptr<Thread>> m_threads; // one slot per thread that walks

    // The tops of the walk in measure(): each is taken by one thread and done once measured.
    const std::vector<std::string> *m_tops = nullptr;
    std::vector<FolderMeasure> m_results;
    std::vector<std::string> m_walked;
    std::unique_ptr<std::atomic<bool>[]> m_topDone;
    std::atomic<std::size_t> m_nextTop{0};
    std::atomic<std::size_t> m_topsDone{0};
    std::vector<std::string> m_walkedTops;
    std::vector<platform::FolderId> m_openedTops;

    // Threads with nothing to do now; one that leaves work to take wakes them only when there are.
    std::atomic<int> m_hungry{0};
    std::mutex m_waitLock;
    std::condition_variable m_waiting;
    std::uint64_t m_news = 0; // guarded by m_waitLock: grows with each change a waiting thread looks for

    std::atomic<bool> m_failed{false};
    std::mutex m_failureLock;
    std::exception_ptr m_failure;
    const char *m_failedIn = "";
};
