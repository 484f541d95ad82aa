#include "engine/ParallelWalk.h"

#include "engine/ByteSum.h"
#include "engine/SizeEngine.h"
#include "engine/UnrecordedHandOver.h"
#include "engine/WalkState.h"
#include "platform/DirReader.h"
#include "platform/EventPump.h"
#include "platform/LastFunctionName.h"

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <chrono>
#include <forward_list>
#include <memory>
#include <optional>

namespace {

// The walk recurses once per level on the workers' stacks, as the single-thread walk does on
// the main thread's.
constexpr std::size_t WorkerStackBytes = 64 << 20;

// How long the calling thread sleeps between two looks at the walk; well under the pump's 10 ms.
constexpr std::chrono::milliseconds WaitSlice{2};

} // namespace

struct ParallelWalk::Top {
    std::int64_t bytes = 0;
    bool walked = false; // its path became a walk root
    std::atomic<bool> measured{false};
};

// A subfolder opened by one thread for another to walk.
struct ParallelWalk::HandedOver {
    HandedOver(std::unique_ptr<platform::DirReader> reader, const std::string &key, const platform::FolderChain &above)
        : dir(std::move(reader)), path(key), chain(above)
    {
    }
    std::unique_ptr<platform::DirReader> dir;
    std::string path;
    platform::FolderChain chain;
    std::int64_t bytes = 0;
    std::atomic<bool> published{false}; // set before the hand-over
    std::atomic<bool> finished{false};  // set when its walk is done
};

ParallelWalk::ParallelWalk(SizeEngine &engine, std::string_view filter, std::string_view sizeKey, bool useCache)
    : m_engine(engine), m_filter(sizeKey), m_useCache(useCache), m_prepared(filter)
{
}

int ParallelWalk::availableCores()
{
    return tbb::info::default_concurrency();
}

bool ParallelWalk::stopped() const
{
    return m_engine.FCancelScan.load(std::memory_order_relaxed) || m_failed.load(std::memory_order_relaxed);
}

// Keeps the first failure with the name its thread recorded last, and stops every thread.
void ParallelWalk::fail()
{
    const std::lock_guard lock(m_failureLock);
    if (!m_failure) {
        m_failure = std::current_exception();
        m_failedIn = LastFunctionName;
    }
    m_failed = true;
}

std::vector<std::int64_t> ParallelWalk::run(const std::vector<std::string> &folders, int threads,
                                            const std::function<void(std::size_t)> &firstUnmeasured)
{
    std::vector<Top> tops(folders.size());
    {
        // The workers live as long as the walk: an idle window keeps no threads, and a process
        // may fork after a walk.
        tbb::task_scheduler_handle scheduler(tbb::attach{});
        {
            // Workers for every thread asked for; the calling thread keeps a slot it does not use.
            const tbb::global_control workers(tbb::global_control::max_allowed_parallelism,
                                              static_cast<std::size_t>(threads) + 1);
            const tbb::global_control stacks(tbb::global_control::thread_stack_size, WorkerStackBytes);
            tbb::task_arena arena(threads + 1, 1);
            std::mutex lock;
            std::condition_variable finished;
            bool done = false;
            m_published.store(true, std::memory_order_release);
            unrecordedHandOver([&] {
                arena.enqueue([&] {
                    try {
                        std::optional<tbb::task_group> group;
                        unrecordedHandOver([&] { group.emplace(); });
                        for (std::size_t i = 0; i < folders.size(); ++i)
                            unrecordedHandOver([&] { group->run([&, i] { measureTop(folders[i], tops[i]); }); });
                        group->wait();
                    } catch (...) {
                        fail();
                    }
                    const std::lock_guard guard(lock);
                    done = true;
                    finished.notify_one();
                });
            });
            waitPumping(tops, lock, finished, done, firstUnmeasured);
        }
        tbb::finalize(scheduler, std::nothrow);
    }

    for (const Top &top : tops)
        top.measured.load(std::memory_order_acquire);
    if (m_failure) {
        LastFunctionName = m_failedIn;
        std::rethrow_exception(m_failure);
    }
    keepResults(folders, tops);
    std::vector<std::int64_t> sizes;
    sizes.reserve(tops.size());
    for (const Top &top : tops)
        sizes.push_back(top.bytes);
    return sizes;
}

// Sleeps in short slices until the walk is done, pumping events and telling the progress between.
// It never leaves while a worker still runs: they use what the caller's frame holds.
void ParallelWalk::waitPumping(const std::vector<Top> &tops, std::mutex &lock, std::condition_variable &finished,
                               const bool &done, const std::function<void(std::size_t)> &firstUnmeasured)
{
    std::size_t first = 0;
    std::size_t told = tops.size(); // none yet
    std::unique_lock waiting(lock);
    do {
        waiting.unlock();
        // What the pump or the progress runs may throw; the workers stop, and it is rethrown once
        // they have.
        try {
            if (!m_failed) {
                platform::pumpEvents();
                while (first < tops.size() && tops[first].measured.load(std::memory_order_acquire))
                    ++first;
                if (first != told && first < tops.size()) {
                    told = first;
                    firstUnmeasured(first);
                }
            }
        } catch (...) {
            fail();
        }
        waiting.lock();
    } while (!finished.wait_for(waiting, WaitSlice, [&] { return done; }));
}

void ParallelWalk::keepResults(const std::vector<std::string> &folders, const std::vector<Top> &tops)
{
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (tops[i].walked)
            m_engine.m_walkRoots[std::string(m_filter)].insert(withTrailingDelimiter(folders[i]));
    }
    if (m_engine.FCancelScan)
        return;
    for (std::vector<Subtotal> &subtotals : m_subtotals) {
        for (Subtotal &subtotal : subtotals)
            m_engine.AddToFolderCache(subtotal.key, m_filter, subtotal.bytes);
    }
}

void ParallelWalk::measureTop(const std::string &folder, Top &top)
{
    LastFunctionName = "GetDirweight";
    m_published.load(std::memory_order_acquire);
    try {
        if (!stopped() && platform::isExistingFolder(folder.c_str())) {
            std::string key = withTrailingDelimiter(folder);
            const TDirweight *cached = m_useCache ? m_engine.cachedEntry(key, m_filter) : nullptr;
            if (cached) {
                top.bytes = cached->GetFilterSize(m_filter);
            } else {
                top.walked = true;
                WalkState state(m_filter, m_prepared.local(), m_useCache && m_engine.mayHoldTotalsWithin(key, m_filter),
                                m_descriptors);
                top.bytes = walkFromTop(key, state, [this](platform::DirReader &dir, std::string &path, WalkState &s) {
                    return walk(dir, path, s);
                });
            }
        }
    } catch (...) {
        fail();
    }
    top.measured.store(true, std::memory_order_release);
}

void ParallelWalk::walkHandedOver(HandedOver &folder, bool lookups)
{
    folder.published.load(std::memory_order_acquire);
    try {
        WalkState state(m_filter, m_prepared.local(), lookups, m_descriptors);
        state.chain = std::move(folder.chain);
        folder.bytes = walk(*folder.dir, folder.path, state);
    } catch (...) {
        fail();
    }
    folder.dir.reset(); // its descriptor goes back to the budget now, not when its parent ends
    folder.finished.store(true, std::memory_order_release);
}

// As SizeEngine::walk, with two differences: a subfolder may go to another thread, its total
// joining this folder's when that thread is done, and totals are kept for the calling thread
// to cache instead of cached here. The calling thread pumps events, so the workers do not.
std::int64_t ParallelWalk::walk(platform::DirReader &dir, std::string &path, WalkState &state)
{
    std::int64_t total = 0;
    std::forward_list<HandedOver> handed;
    std::optional<tbb::task_group> others;
    std::vector<Subtotal> &subtotals = m_subtotals.local();
    platform::DirEntry entry;
    while (!stopped() && dir.next(entry)) {
        if (!entry.isDirectory) {
            total = addBytes(total, matchingBytes(dir, entry, state));
            continue;
        }
        LastFunctionName = "GetDirweight";
        const std::size_t keep = path.size();
        path.append(entry.name).push_back('/');
        std::int64_t sub = 0;
        if (const std::optional<std::int64_t> known = m_engine.knownTotal(dir, entry, path, state)) {
            sub = *known;
        } else {
            auto child = std::make_unique<platform::DirReader>(dir, entry.name, &state.descriptors);
            if (child->replacedByNonFolder()) {
                path.resize(keep);
                entry.sizeKnown = false;
                total = addBytes(total, matchingBytes(dir, entry, state));
                continue;
            }
            if (child->isOpen() && !state.chain.contains(child->id())) {
                state.chain.push(child->id());
                if (state.descriptors.roomToHandOver()) {
                    child->handOver();
                    HandedOver &next = handed.emplace_front(std::move(child), path, state.chain);
                    next.published.store(true, std::memory_order_release);
                    unrecordedHandOver([&] {
                        if (!others)
                            others.emplace();
                        others->run([this, &next, lookups = state.lookups] { walkHandedOver(next, lookups); });
                    });
                    state.chain.pop();
                    path.resize(keep);
                    continue;
                }
                sub = walk(*child, path, state);
                state.chain.pop();
            }
        }
        total = addBytes(total, sub);
        subtotals.push_back({path, sub});
        path.resize(keep);
    }
    if (others) {
        others->wait();
        for (HandedOver &folder : handed) {
            folder.finished.load(std::memory_order_acquire);
            total = addBytes(total, folder.bytes);
            subtotals.push_back({std::move(folder.path), folder.bytes});
        }
    }
    return total;
}
