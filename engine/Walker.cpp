#include "engine/Walker.h"

#include "engine/ByteSum.h"
#include "engine/FolderCache.h"
#include "engine/WalkObserver.h"
#include "engine/WorkerThreads.h"
#include "platform/DirReader.h"
#include "platform/FolderChain.h"
#include "platform/LastFunctionName.h"

#include <tbb/enumerable_thread_specific.h>

// After the thread library: Qt's emit macro breaks its headers.
#include "engine/MeasureRequest.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <forward_list>
#include <optional>
#include <thread>

namespace {

// How long the asking thread sleeps between two looks at the walk; well under the pump's 10 ms.
constexpr std::chrono::milliseconds WaitSlice{2};

// Files a thread counts on its own before the shared progress counters hear of them, so the
// threads do not fight over one cache line per file.
constexpr std::uint64_t CounterBatch = 256;

// How long a thread that found no descriptor sleeps before it tries again, and how many tries in
// a row, with none held by the walk's threads, show that the rest of the process holds them all.
constexpr std::chrono::microseconds DescriptorWait{200};
constexpr int TriesWithNoneHeld = 3;

// How a folder is named where the user is told it could not be read.
std::string shownPath(const std::string &key)
{
    return key.size() > 1 ? key.substr(0, key.size() - 1) : key;
}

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

// A subtree that one thread walks, from a top whose reader is open already. It keeps no path
// nor chain of its own while it waits for a thread: both are made from its folder once it runs.
struct Walker::Job {
    Job(std::unique_ptr<platform::DirReader> reader, const WalkedFolder &top, const platform::FolderChain &aboveTop,
        bool withLookups, dev_t homeDevice)
        : dir(std::move(reader)), folder(top), above(aboveTop), lookups(withLookups), home(homeDevice)
    {
    }
    std::unique_ptr<platform::DirReader> dir;
    const WalkedFolder &folder;
    const platform::FolderChain &above; // the real ancestors of the walk's top, up to "/"
    bool lookups;                       // whether the cache may hold totals inside this walk
    dev_t home;                         // the device of the folder being measured
    FolderMeasure result;
    LinkSet links; // the linked files its total counted
    bool finished = false;
};

// The subfolders of one folder that other threads walk.
struct Walker::Handed {
    explicit Handed(WorkerThreads &workers) : group(workers) {}
    WorkerThreads::Group group;
    std::forward_list<Job> jobs;
};

// What a thread met and measured; the folders are not moved while the walker lives.
struct ThreadRecord {
    std::deque<WalkedFolder> folders;
    std::vector<MeasuredFolder> measured;
};

struct Walker::PerThread : tbb::enumerable_thread_specific<ThreadRecord> {
};

// One folder on a thread's stack of folders being listed.
struct Walker::Frame {
    std::unique_ptr<platform::DirReader> dir;
    const WalkedFolder *folder;
    FolderMeasure measure;
    std::unique_ptr<Handed> handed;
    LinkSet links; // the linked files measure counted
};

// The folders one walkSubtree() is listing. Frames below firstOpen are parked; the others are
// open but for the last, which may be parked while the thread waits for a descriptor.
struct Walker::Stack {
    std::vector<Frame> frames;
    std::size_t firstOpen = 0;

    void parkAll()
    {
        for (; firstOpen < frames.size(); ++firstOpen) {
            platform::DirReader &dir = *frames[firstOpen].dir;
            if (dir.isOpen() && !dir.parked())
                dir.park();
        }
    }
};

namespace {
// The walks this thread is inside: one waiting for the subfolders it handed over lies below the
// one the thread took up meanwhile.
thread_local std::vector<Walker::Stack *> t_walks;
}

Walker::Walker(const FolderCache &cache, const MeasureRequest &request, std::string_view sizeKey, bool useCache,
               const std::atomic<bool> &cancel, WalkCounters &counters)
    : m_cache(cache), m_sizeKey(sizeKey), m_policy(request.policy()), m_useCache(useCache), m_cancel(cancel),
      m_counters(counters), m_prepared(request.prepared()), m_measured(std::make_unique<PerThread>())
{
}

Walker::~Walker() = default;

bool Walker::stopped() const
{
    return m_cancel.load(std::memory_order_relaxed) || m_failed.load(std::memory_order_relaxed);
}

// Keeps the first failure with the name its thread recorded last, and stops every thread.
void Walker::fail()
{
    const std::lock_guard lock(m_failureLock);
    if (!m_failure) {
        m_failure = std::current_exception();
        m_failedIn = LastFunctionName;
    }
    m_failed = true;
}

std::vector<FolderMeasure> Walker::measure(const std::vector<std::string> &folders, int threads,
                                           WalkObserver &observer)
{
    std::vector<FolderMeasure> results(folders.size());
    std::vector<std::string> walked(folders.size());
    if (threads > 1) {
        WorkerThreads workers(threads);
        m_fellBackToOne = workers.started() == 0;
        if (!m_fellBackToOne)
            measureOnThreads(folders, workers, observer, results, walked);
    }
    if (threads <= 1 || m_fellBackToOne) {
        m_pumped = &observer;
        for (std::size_t i = 0; i < folders.size() && !stopped(); ++i) {
            observer.measuringSubfolder(i, folders[i]);
            observer.pump();
            results[i] = measureTop(folders[i], walked[i]);
        }
        m_pumped = nullptr;
    }
    for (std::string &key : walked) {
        if (!key.empty())
            m_walkedTops.push_back(std::move(key));
    }
    if (m_failure) {
        LastFunctionName = m_failedIn;
        std::rethrow_exception(m_failure);
    }
    return results;
}

std::vector<MeasuredFolder> Walker::takeMeasured()
{
    std::vector<MeasuredFolder> all;
    for (ThreadRecord &record : *m_measured) {
        if (all.empty())
            all = std::move(record.measured);
        else
            std::move(record.measured.begin(), record.measured.end(), std::back_inserter(all));
        record.measured.clear();
    }
    return all;
}

const WalkedFolder &Walker::met(const WalkedFolder *parent, const char *name, platform::FolderId id,
                                FolderCache::Node cached)
{
    const std::size_t length = parent ? parent->pathLength + std::strlen(name) + 1 : std::strlen(name) + 1;
    std::deque<WalkedFolder> &folders = m_measured->local().folders;
    folders.push_back({parent, name, id, length, cached});
    return folders.back();
}

// With no descriptor to be had, everything this thread holds goes back, so that the threads
// waiting for one never hold the ones they wait for; then it waits for another thread to give one
// back. False when the walk stops, or when none of its threads has held any for a few tries: the
// rest of the process holds them all.
bool Walker::awaitDescriptor(int &noneHeld)
{
    for (Stack *walk : t_walks)
        walk->parkAll();
    if (stopped())
        return false;
    noneHeld = m_descriptors.held() == 0 ? noneHeld + 1 : 0;
    if (noneHeld >= TriesWithNoneHeld)
        return false;
    std::this_thread::sleep_for(DescriptorWait);
    return true;
}

// A folder listed as one may have become a link since: it counts as the link then. A top that is
// its own ancestor counts nothing.
FolderMeasure Walker::measureTop(const std::string &folder, std::string &walked)
{
    LastFunctionName = "GetDirweight";
    FolderMeasure result;
    int error = 0;
    if (!platform::isExistingFolder(folder.c_str(), &error)) {
        if (error)
            result.unreadable.add(shownPath(withTrailingDelimiter(folder)), error);
        return result;
    }
    std::string key = withTrailingDelimiter(folder);
    const FolderCache::Node node = m_useCache ? m_cache.nodeOf(key) : FolderCache::None;
    if (const TDirweight *cached = m_cache.find(node, m_sizeKey))
        return {cached->GetFilterSize(m_sizeKey), cached->unreadable(m_sizeKey)};
    if (stopped())
        return result;
    walked = key;
    std::unique_ptr<platform::DirReader> dir;
    int noneHeld = 0;
    do
        dir = std::make_unique<platform::DirReader>(key.c_str(), platform::DirReader::LastLink::NotFollowed,
                                                    &m_descriptors);
    while (dir->outOfDescriptors() && awaitDescriptor(noneHeld));
    if (dir->replacedByNonFolder()) {
        const std::string link = shownPath(key);
        const std::size_t name = link.rfind('/') + 1;
        if (m_prepared.matches(link.c_str() + name)) {
            int error = 0;
            const platform::FileStat file = platform::linkStatus(link.c_str(), &error);
            LinkSet links;
            result.bytes = m_policy.fileBytes(file, links);
            if (error)
                result.unreadable.add(link, error);
            else if (m_matchingFile)
                (*m_matchingFile)(std::string_view(link).substr(0, name), link.c_str() + name, file);
        }
        return result;
    }
    if (!dir->isOpen()) {
        if (dir->error())
            result.unreadable.add(shownPath(key), dir->error());
        return result;
    }
    const platform::FolderChain above = dir->ancestors();
    if (above.contains(dir->id()))
        return result;
    // A cached total does not say which linked files it counted, so it cannot join a total that
    // counts each of them once.
    const bool lookups = m_useCache && m_policy.totalIsSumOfParts() && m_cache.mayHoldTotalsWithin(key, m_sizeKey);
    const dev_t home = dir->id().device;
    key.pop_back();
    const WalkedFolder &top = met(nullptr, key.c_str(), dir->id(), node);
    Job job(std::move(dir), top, above, lookups, home);
    walkSubtree(job, result);
    return result;
}

// Walks job's subtree on this thread; false when the walk was cut, result then holding what it
// summed so far. The path grows and shrinks in place as the walk descends, so no path is built
// per file. A subfolder is tested for being its own ancestor before its cached total is looked
// at: a total measured from another top may have counted a cycle that this walk is inside.
bool Walker::walkSubtree(Job &job, FolderMeasure &result)
{
    std::string path;
    job.folder.pathInto(path);
    platform::FolderChain chain = job.above;
    for (const WalkedFolder *folder = &job.folder; folder; folder = folder->parent)
        chain.push(folder->id);
    std::vector<MeasuredFolder> &measured = m_measured->local().measured;
    Stack stack;
    t_walks.push_back(&stack);
    struct Leave {
        ~Leave() { t_walks.pop_back(); }
    } leave;
    std::vector<Frame> &frames = stack.frames;
    frames.push_back(Frame{std::move(job.dir), &job.folder, {}, nullptr, {}});
    // When descriptors run short, the open folder nearest the top gives its own back; the frame
    // being listed does not.
    std::size_t &firstOpen = stack.firstOpen;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    const auto flushCounters = [&] {
        m_counters.files.fetch_add(files, std::memory_order_relaxed);
        m_counters.bytes.fetch_add(bytes, std::memory_order_relaxed);
        files = bytes = 0;
    };
    const auto countFile = [&](Frame &frame, const platform::DirEntry &entry) {
        if (++files >= CounterBatch)
            flushCounters();
        if (!m_prepared.matches(entry.name))
            return;
        int error = 0;
        const platform::FileStat file = frame.dir->statOf(entry, &error);
        const std::int64_t size = m_policy.fileBytes(file, frame.links);
        if (error)
            frame.measure.unreadable.add(path + entry.name, error);
        frame.measure.bytes = addBytes(frame.measure.bytes, size);
        bytes += static_cast<std::uint64_t>(size);
        if (m_matchingFile && !error)
            (*m_matchingFile)(path, entry.name, file);
    };
    // A finished subfolder's total and linked files join frame's; those frame had counted already
    // come off.
    const auto addSubfolder = [this](Frame &frame, FolderMeasure &sub, LinkSet &below) {
        const std::int64_t twice = m_policy.linksOnce() ? frame.links.absorb(below) : 0;
        frame.measure.bytes = withSubfolder(frame.measure.bytes, sub.bytes, twice);
        frame.measure.unreadable.add(sub.unreadable);
    };
    // Waits for the subfolders frame handed to other threads and adds their totals.
    const auto collectHanded = [&](Frame &frame) {
        frame.handed->group.wait();
        for (Job &handed : frame.handed->jobs) {
            addSubfolder(frame, handed.result, handed.links);
            if (handed.finished)
                measured.push_back({&handed.folder, std::move(handed.result)});
        }
        frame.handed.reset();
    };
    int noneHeld = 0;
    const auto awaitDescriptor = [&] { return this->awaitDescriptor(noneHeld); };
    // Opens the folder being listed again when it was parked with nothing open below it.
    const auto reopenByPath = [&](Frame &frame) {
        noneHeld = 0;
        do
            frame.dir->reopenAt(path.c_str());
        while (frame.dir->outOfDescriptors() && awaitDescriptor());
        if (frame.dir->parked())
            frame.dir->abandon();
        firstOpen = std::min(firstOpen, frames.size() - 1);
    };
    const auto addTo = [](Frame &frame, const FolderMeasure &sub) {
        frame.measure.bytes = addBytes(frame.measure.bytes, sub.bytes);
        frame.measure.unreadable.add(sub.unreadable);
    };

    bool whole = true;
    platform::DirEntry entry;
    try {
        for (;;) {
            if (stopped()) {
                whole = false;
                break;
            }
            Frame &frame = frames.back();
            if (frame.dir->parked())
                reopenByPath(frame);
            if (!frame.dir->next(entry)) {
                if (frame.dir->error())
                    frame.measure.unreadable.add(shownPath(path), frame.dir->error());
                if (frame.handed) {
                    collectHanded(frame);
                    if (stopped()) {
                        whole = false;
                        break;
                    }
                }
                if (frames.size() == 1)
                    break;
                Frame done = std::move(frame);
                frames.pop_back();
                // The folder above, when parked, opens again from the one just done; when that is
                // parked too, or descriptors are short, by its path before it is listed on.
                const std::size_t top = frames.size() - 1;
                if (firstOpen > top) {
                    if (!done.dir->parked())
                        frames[top].dir->reopenAbove(*done.dir);
                    firstOpen = frames[top].dir->parked() ? top + 1 : top;
                }
                done.dir.reset();
                chain.pop();
                addSubfolder(frames.back(), done.measure, done.links);
                measured.push_back({done.folder, std::move(done.measure)});
                path.resize(frames.back().folder->pathLength);
                continue;
            }
            if (m_pumped)
                m_pumped->pump();
            if (!entry.isDirectory) {
                countFile(frame, entry);
                continue;
            }
            if (m_policy.leftOut(entry.name, job.home, [&] { return frame.dir->idOf(entry).device; }))
                continue;
            LastFunctionName = "GetDirweight";
            const std::size_t keep = path.size();
            path.append(entry.name).push_back('/');
            FolderCache::Node node = FolderCache::None;
            if (job.lookups) {
                std::optional<FolderMeasure> known;
                const platform::FolderId id = frame.dir->idOf(entry);
                node = m_cache.child(frame.folder->cached, entry.name);
                if (chain.contains(id))
                    known.emplace();
                else if (const TDirweight *cached = m_cache.find(node, m_sizeKey))
                    known = FolderMeasure{cached->GetFilterSize(m_sizeKey), cached->unreadable(m_sizeKey)};
                if (known) {
                    addTo(frame, *known);
                    measured.push_back({&met(frame.folder, entry.name, id, node), std::move(*known)});
                    path.resize(keep);
                    continue;
                }
            }
            while (m_descriptors.exhausted() && firstOpen + 1 < frames.size())
                frames[firstOpen++].dir->park();
            auto child = std::make_unique<platform::DirReader>(*frame.dir, entry.name, &m_descriptors);
            while (child->outOfDescriptors() && firstOpen + 1 < frames.size()) {
                frames[firstOpen++].dir->park();
                child = std::make_unique<platform::DirReader>(*frame.dir, entry.name, &m_descriptors);
            }
            // Past that, by its path, as the folder being listed is parked while the thread waits.
            noneHeld = 0;
            while (child->outOfDescriptors() && awaitDescriptor())
                child = std::make_unique<platform::DirReader>(path.c_str(), platform::DirReader::LastLink::NotFollowed,
                                                              &m_descriptors);
            if (child->replacedByNonFolder()) {
                path.resize(keep);
                if (frame.dir->parked())
                    reopenByPath(frame);
                entry.sizeKnown = false;
                countFile(frame, entry);
                continue;
            }
            if (!child->isOpen() || chain.contains(child->id())) {
                FolderMeasure sub;
                if (child->error())
                    sub.unreadable.add(shownPath(path), child->error());
                addTo(frame, sub);
                measured.push_back({&met(frame.folder, entry.name, child->id(), node), std::move(sub)});
                path.resize(keep);
                continue;
            }
            const WalkedFolder &entered = met(frame.folder, entry.name, child->id(), node);
            if (m_workers && m_descriptors.roomToHandOver()) {
                if (!frame.handed)
                    frame.handed = std::make_unique<Handed>(*m_workers);
                // A subfolder waiting for a thread holds no descriptor: the threads that could take
                // it up may all be waiting for one.
                child->park();
                Job &next = frame.handed->jobs.emplace_front(std::move(child), entered, job.above, job.lookups, job.home);
                frame.handed->group.run([this, &next] { next.finished = walkSubtree(next, next.result); });
                path.resize(keep);
                continue;
            }
            chain.push(child->id());
            frames.push_back(Frame{std::move(child), &entered, {}, nullptr, {}});
        }
    } catch (...) {
        fail();
        whole = false;
    }
    flushCounters();
    // A cut walk's sums still reach the caller, partial; none of the folders it cut is measured.
    while (!whole && !frames.empty()) {
        Frame &frame = frames.back();
        if (frame.handed)
            collectHanded(frame);
        if (frames.size() == 1)
            break;
        Frame done = std::move(frame);
        frames.pop_back();
        addTo(frames.back(), done.measure);
    }
    result = std::move(frames.front().measure);
    job.links = std::move(frames.front().links);
    return whole;
}

void Walker::measureOnThreads(const std::vector<std::string> &folders, WorkerThreads &workers,
                              WalkObserver &observer, std::vector<FolderMeasure> &results,
                              std::vector<std::string> &walked)
{
    std::unique_ptr<std::atomic<bool>[]> measuredTops(new std::atomic<bool>[folders.size()]);
    for (std::size_t i = 0; i < folders.size(); ++i)
        measuredTops[i] = false;
    m_workers = &workers;
    // The first folder is told before the threads start, so that it is told however fast they are.
    if (!folders.empty())
        observer.measuringSubfolder(0, folders.front());
    WorkerThreads::Group tops(workers);
    // Handed last first, so that the workers take the folders up in their order.
    for (std::size_t i = folders.size(); i-- > 0;) {
        tops.run([&, i] {
            try {
                if (!stopped())
                    results[i] = measureTop(folders[i], walked[i]);
            } catch (...) {
                fail();
            }
            measuredTops[i].store(true, std::memory_order_release);
        });
    }
    // Sleeps in short slices until the walk is done, pumping and telling the progress between.
    // It never leaves while a worker still runs: they use what this frame holds.
    std::size_t first = 0;
    std::size_t told = 0;
    do {
        // What the observer runs may throw; the workers stop, and it is rethrown once they have.
        try {
            if (!m_failed) {
                while (first < folders.size() && measuredTops[first].load(std::memory_order_acquire))
                    ++first;
                if (first != told && first < folders.size()) {
                    told = first;
                    observer.measuringSubfolder(first, folders[first]);
                }
                observer.pump(); // shows what was just told
            }
        } catch (...) {
            fail();
        }
    } while (!tops.waitFor(WaitSlice));
    m_workers = nullptr;
}
