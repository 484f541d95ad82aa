#include "engine/walk/Walker.h"

#include "engine/cache/FolderCache.h"
#include "engine/request/MeasureRequest.h"
#include "engine/walk/ThreadCount.h"
#include "engine/walk/WalkObserver.h"
#include "engine/walk/WalkThread.h"
#include "engine/walk/WorkerThreads.h"
#include "platform/AddressSpace.h"
#include "platform/CoreCount.h"
#include "platform/LastFunctionName.h"

#include <chrono>
#include <utility>

namespace {

// How long the asking thread sleeps between two looks at the walk; well under the pump's 10 ms.
constexpr std::chrono::milliseconds WaitSlice{2};

} // namespace

void WalkObserver::pump() {}
void WalkObserver::measuringSubfolder(std::size_t, const std::string &) {}

WalkObserver &quietObserver()
{
    static WalkObserver quiet;
    return quiet;
}

void WalkedFolder::pathInto(std::string &path) const
{
    path.resize(pathLength);
    for (const WalkedFolder *folder = this; folder; folder = folder->parent) {
        path[folder->pathLength - 1] = '/';
        folder->name.copy(path.data() + folder->pathLength - 1 - folder->name.size(), folder->name.size());
    }
}


Walker::Walker(const FolderCache &cache, const MeasureRequest &request, std::string_view sizeKey, bool useCache,
               const std::atomic<bool> &cancel, WalkCounters &counters)
    : m_cache(cache), m_sizeKey(sizeKey), m_policy(request.policy()), m_useCache(useCache), m_cancel(cancel),
      m_counters(counters), m_prepared(request.prepared())
{
}

Walker::~Walker() = default;

// Keeps the first failure with the name its thread recorded last, and stops every thread.
void Walker::fail()
{
    {
        const std::lock_guard lock(m_failureLock);
        if (!m_failure) {
            m_failure = std::current_exception();
            m_failedIn = LastFunctionName;
        }
        m_failed = true;
    }
    tellWaiting();
}

void Walker::tellWaiting()
{
    {
        const std::lock_guard lock(m_waitLock);
        ++m_news;
    }
    m_waiting.notify_all();
}

std::vector<FolderMeasure> Walker::measure(const std::vector<std::string> &folders, int threads,
                                           WalkObserver &observer)
{
    m_tops = &folders;
    // A folder no thread comes to before a cancel is cut at its start.
    FolderMeasure notBegun;
    notBegun.cut = true;
    m_results.assign(folders.size(), notBegun);
    m_walked.assign(folders.size(), {});
    m_openedTops.assign(folders.size(), {});
    m_topDone.reset(new std::atomic<bool>[folders.size()]);
    for (std::size_t i = 0; i < folders.size(); ++i)
        m_topDone[i] = false;
    m_nextTop = 0;
    m_topsDone = 0;
    const platform::AddressSpace space = threads > 1 ? platform::addressSpace() : platform::AddressSpace{};
    threads = threadsWithinAddressSpace(threads, space);
    if (threads > 1) {
        // Each malloc arena beyond the first reserves 64 MiB. Threads beyond the cores mostly wait
        // for the disk, so an arena a core serves them; under a limit the first serves them all.
        platform::limitMallocArenas(space.limited ? 1 : platform::usableCores());
        walkOnThreads(threads, observer);
    }
    if (threads <= 1 || m_fellBackToOne) {
        m_threads.push_back(std::make_unique<Thread>(*this, m_threads.size(), 0, &observer));
        Thread &alone = *m_threads.back();
        for (std::size_t i = 0; i < folders.size() && !stopped(); ++i) {
            observer.measuringSubfolder(i, folders[i]);
            observer.pump();
            alone.walkTop(i);
        }
    }
    for (std::string &key : m_walked) {
        if (!key.empty())
            m_walkedTops.push_back(std::move(key));
    }
    m_tops = nullptr;
    if (m_failure) {
        LastFunctionName = m_failedIn;
        std::rethrow_exception(m_failure);
    }
    return std::move(m_results);
}

std::vector<MeasuredFolders> Walker::takeMeasured()
{
    std::vector<MeasuredFolders> all;
    all.reserve(m_threads.size());
    for (const std::unique_ptr<Thread> &thread : m_threads)
        all.push_back(std::exchange(thread->measured, {}));
    return all;
}

void Walker::walkOnThreads(int threads, WalkObserver &observer)
{
    const std::vector<std::string> &folders = *m_tops;
    const std::size_t first = m_threads.size();
    for (int i = 0; i < threads; ++i)
        m_threads.push_back(std::make_unique<Thread>(*this, first + i, i, nullptr));
    // The first folder is told before the threads start, so that it is told however fast they are.
    if (!folders.empty())
        observer.measuringSubfolder(0, folders.front());
    WorkerThreads workers(threads, [this, first](int worker) { m_threads[first + worker]->work(); });
    m_fellBackToOne = workers.started() == 0;
    if (m_fellBackToOne) {
        m_threads.resize(first);
        return;
    }
    // Sleeps in short slices until the walk is done, pumping and telling the progress between.
    // It never leaves while a worker still runs: they use what this walker holds.
    std::size_t next = 0;
    std::size_t told = 0;
    for (;;) {
        {
            std::unique_lock lock(m_waitLock);
            if (m_waiting.wait_for(lock, WaitSlice, [&] { return m_topsDone.load() == folders.size(); }))
                break;
        }
        // What the observer runs may throw; the workers stop, and it is rethrown once they have.
        try {
            if (!m_failed) {
                while (next < folders.size() && m_topDone[next].load(std::memory_order_acquire))
                    ++next;
                if (next != told && next < folders.size()) {
                    told = next;
                    observer.measuringSubfolder(next, folders[next]);
                }
                observer.pump(); // shows what was just told
            }
        } catch (...) {
            fail();
        }
    }
}
