#include "engine/walk/Walker.h"

#include "engine/cache/ByteSum.h"
#include "engine/cache/FolderCache.h"
#include "engine/request/MeasureRequest.h"
#include "engine/walk/TreeRecorder.h"
#include "engine/walk/WalkObserver.h"
#include "engine/walk/WorkerThreads.h"
#include "platform/DirReader.h"
#include "platform/FolderChain.h"
#include "platform/LastFunctionName.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>
#include <utility>

namespace {

// How long the asking thread sleeps between two looks at the walk; well under the pump's 10 ms.
constexpr std::chrono::milliseconds WaitSlice{2};

// How long a thread with nothing to do sleeps at most before it looks for work again; it is
// woken sooner when there is some.
constexpr std::chrono::milliseconds IdleSlice{5};

// Files a thread counts on its own before the shared progress counters hear of them, so the
// threads do not fight over one cache line per file.
constexpr std::uint64_t CounterBatch = 256;

// How long a thread that found no descriptor sleeps before it tries again, and how many failed
// tries in a row (some 10 ms), with the walk's threads holding none, show that the rest of the
// process holds them all.
constexpr std::chrono::microseconds DescriptorWait{200};
constexpr int TriesWithNoneHeld = 50;

constexpr std::size_t NoTop = SIZE_MAX;

// How a folder is named where the user is told it could not be read.
std::string shownPath(const std::string &key)
{
    return key.size() > 1 ? key.substr(0, key.size() - 1) : key;
}

void addTo(FolderMeasure &measure, const FolderMeasure &sub)
{
    measure.bytes = addBytes(measure.bytes, sub.bytes);
    measure.unreadable.add(sub.unreadable);
}

// A finished subfolder's total and linked files join a folder's; those the folder had counted
// already come off.
void addSubfolder(const MeasurePolicy &policy, FolderMeasure &measure, LinkSet &links, const FolderMeasure &sub,
                  LinkSet &below)
{
    const std::int64_t twice = policy.linksOnce() ? links.absorb(below) : 0;
    measure.bytes = withSubfolder(measure.bytes, sub.bytes, twice);
    measure.unreadable.add(sub.unreadable);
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

// One folder on a thread's stack: listed whole first, then its subfolders entered one by one.
struct Walker::Frame {
    Frame() = default;
    Frame(std::unique_ptr<platform::DirReader> reader, const WalkedFolder *of) : dir(std::move(reader)), folder(of) {}

    std::unique_ptr<platform::DirReader> dir;
    const WalkedFolder *folder = nullptr;
    FolderMeasure measure;
    LinkSet links; // the linked files measure counted
    bool listed = false;
    // Another thread's folder, of which this thread enters the one subfolder it took.
    bool standIn = false;
    // Guarded by the owning thread's lock once listed, as other threads take from them: the names
    // of the subfolders not yet entered, each ending in '\0'; whether other threads may see them;
    // how many subfolders other threads took and have not given back, and what those gave back.
    std::string names;
    std::size_t nextName = 0;
    bool offered = false;
    int away = 0;
    FolderMeasure returned;
    LinkSet returnedLinks;

    bool namesLeft() const { return nextName < names.size(); }
};

// A walk from one folder on one thread: a top of the walk, or a subfolder taken from another
// thread, below a stand-in for the folder it was taken from.
struct Walker::Segment {
    // A deque, as another thread keeps a pointer to a frame it took a subfolder from.
    std::deque<Frame> frames;
    std::size_t firstOpen = 0;      // frames below it hold no descriptor
    std::size_t firstWithNames = 0; // frames below it have no subfolder left to enter
    std::string path;               // of the last frame, ending in "/"
    platform::FolderChain chain;    // the real ancestors of the last frame and itself
    // Those of the walk's top, up to "/": a top's own, which outlives the walks taken from it.
    platform::FolderChain topsAncestors;
    const platform::FolderChain *above = nullptr;
    bool lookups = false; // whether the cache may hold totals inside this walk
    dev_t home = 0;       // the device of the folder being measured
    // Where its total goes: the top it measures, or the frame of the thread it took it from.
    std::size_t top = NoTop;
    Thread *giver = nullptr;
    Frame *into = nullptr;
};

// One thread's walks, step by named step. Its lock guards what other threads see of its stack.
class Walker::Thread {
public:
    Thread(Walker &walker, std::size_t slot, std::size_t worker, WalkObserver *pumped)
        : w(walker), m_slot(slot), m_worker(worker), m_pumped(pumped),
          m_recorder(w.m_recorderOf ? &(*w.m_recorderOf)(slot) : nullptr)
    {
    }

    // Walks until every top is measured: tops not yet taken, then subfolders taken from others.
    void work();
    // Walks top i to its end on this thread alone.
    void walkTop(std::size_t i);

    std::deque<WalkedFolder> folders; // what it met; not moved while the walker lives
    MeasuredFolders measured;

private:
    void startOrFail(std::size_t top);
    void start(std::size_t top);
    void topDone(std::size_t top);
    void walk();
    void step();
    void list(Segment &segment, Frame &frame);
    void countFile(Segment &segment, Frame &frame, const platform::DirEntry &entry);
    bool takeName(Frame &frame);
    void enter(Segment &segment, Frame &frame);
    void finishFrame();
    void deliver(Segment &segment, Frame &root);
    void awaitReturns(Frame &frame);
    bool takeFromOthers();
    std::unique_ptr<Segment> takeFrom(Thread &giver);
    void sleepUntilNews(std::uint64_t seen);

    template <typename Attempt> void openWhileShort(Attempt attempt);
    bool awaitDescriptor(int &noneHeld);
    bool parkNearestTop();
    void parkAll();
    bool reopen(Segment &segment, Frame &frame);
    void giveUpDescriptorIfSpent(Frame &frame);
    void dropNames(Frame &frame);

    const WalkedFolder &met(const WalkedFolder *parent, const char *name, platform::FolderId id,
                            FolderCache::Node cached);
    void push(Segment &segment, std::unique_ptr<platform::DirReader> dir, const WalkedFolder &folder);
    void flushCounters();

    Walker &w; // whose walk this is
    std::size_t m_slot;
    std::size_t m_worker; // its number among the threads of this walk, as the file hook hears it
    WalkObserver *m_pumped; // pumped per entry, when the asking thread walks
    TreeRecorder *m_recorder; // told of what this thread meets, in a recording walk
    std::mutex m_lock;
    std::vector<std::unique_ptr<Segment>> m_segments;
    std::atomic<int> m_offered{0}; // frames with subfolders other threads may take
    std::uint64_t m_files = 0;
    std::uint64_t m_bytes = 0;
    platform::DirEntry m_entry;
    std::string m_listed; // the subfolders' names met while a folder is listed
    std::string m_name;   // the subfolder being entered
};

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
    m_results.assign(folders.size(), {});
    m_walked.assign(folders.size(), {});
    m_topDone.reset(new std::atomic<bool>[folders.size()]);
    for (std::size_t i = 0; i < folders.size(); ++i)
        m_topDone[i] = false;
    m_nextTop = 0;
    m_topsDone = 0;
    if (threads > 1)
        walkOnThreads(threads, observer);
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

void Walker::Thread::work()
{
    const std::size_t tops = w.m_tops->size();
    for (;;) {
        if (!m_segments.empty()) {
            walk();
            continue;
        }
        const std::size_t top = w.m_nextTop.fetch_add(1);
        if (top < tops) {
            startOrFail(top);
            continue;
        }
        w.m_hungry.fetch_add(1);
        const std::uint64_t seen = [this] {
            const std::lock_guard lock(w.m_waitLock);
            return w.m_news;
        }();
        const bool done = w.m_topsDone.load() == tops;
        if (!done && !takeFromOthers())
            sleepUntilNews(seen);
        w.m_hungry.fetch_sub(1);
        if (done)
            break;
    }
    flushCounters();
}

void Walker::Thread::walkTop(std::size_t i)
{
    startOrFail(i);
    walk();
    flushCounters();
}

void Walker::Thread::startOrFail(std::size_t top)
{
    try {
        start(top);
    } catch (...) {
        w.fail();
        if (m_segments.empty()) // its walk never began
            topDone(top);
    }
}

void Walker::Thread::topDone(std::size_t top)
{
    w.m_topDone[top].store(true, std::memory_order_release);
    w.m_topsDone.fetch_add(1);
    w.m_counters.topsDone.fetch_add(1, std::memory_order_relaxed);
    w.tellWaiting();
}

void Walker::Thread::walk()
{
    while (!m_segments.empty()) {
        // A failure stops every thread; this one then unwinds its stack like a cancelled walk, so
        // that every thread waiting for what it took still gets it back.
        try {
            step();
        } catch (...) {
            w.fail();
        }
    }
}

// Starts the walk of top i, or measures it at once when there is nothing to walk: it is missing,
// cached, a link now, or its own ancestor. A folder listed as one may have become a link since:
// it counts as the link then.
void Walker::Thread::start(std::size_t top)
{
    LastFunctionName = "GetDirweight";
    const std::string &folder = (*w.m_tops)[top];
    FolderMeasure &result = w.m_results[top];
    const auto done = [&] { topDone(top); };
    int error = 0;
    if (w.stopped() || !platform::isExistingFolder(folder.c_str(), &error)) {
        if (error)
            result.unreadable.add(shownPath(withTrailingDelimiter(folder)), error);
        return done();
    }
    std::string key = withTrailingDelimiter(folder);
    const FolderCache::Node node = w.m_useCache ? w.m_cache.nodeOf(key) : FolderCache::None;
    if (const TDirweight *cached = w.m_cache.find(node, w.m_sizeKey)) {
        result = {cached->GetFilterSize(w.m_sizeKey), cached->unreadable(w.m_sizeKey)};
        return done();
    }
    w.m_walked[top] = key;
    std::unique_ptr<platform::DirReader> dir;
    openWhileShort([&] {
        dir = std::make_unique<platform::DirReader>(key.c_str(), platform::DirReader::LastLink::NotFollowed,
                                                    &w.m_descriptors);
        return !dir->outOfDescriptors();
    });
    if (dir->replacedByNonFolder()) {
        const std::string link = shownPath(key);
        const std::size_t name = link.rfind('/') + 1;
        if (w.m_prepared.matches(link.c_str() + name)) {
            int error = 0;
            const platform::FileStat file = platform::linkStatus(link.c_str(), &error);
            LinkSet links;
            result.bytes = w.m_policy.fileBytes(file, links);
            if (error)
                result.unreadable.add(link, error);
            else if (w.m_matchingFile)
                (*w.m_matchingFile)(m_worker, std::string_view(link).substr(0, name), link.c_str() + name, file, {});
            if (m_recorder && (error || file.links > 0))
                m_recorder->file(link.c_str() + name, file, error);
        }
        return done();
    }
    const std::string shown = shownPath(key);
    const std::string topName = shown.substr(shown.rfind('/') + 1); // as its folder lists it
    if (!dir->isOpen()) {
        if (dir->error())
            result.unreadable.add(shown, dir->error());
        if (m_recorder)
            m_recorder->notEntered(topName.c_str(), *dir);
        return done();
    }
    platform::FolderChain above = dir->ancestors();
    if (above.contains(dir->id())) {
        if (m_recorder)
            m_recorder->notEntered(topName.c_str(), *dir);
        return done();
    }
    auto segment = std::make_unique<Segment>();
    segment->chain = above;
    segment->chain.push(dir->id());
    segment->topsAncestors = std::move(above);
    segment->above = &segment->topsAncestors;
    // A cached total does not say which linked files it counted, so it cannot join a total that
    // counts each of them once.
    segment->lookups =
        w.m_useCache && w.m_policy.totalIsSumOfParts() && w.m_cache.mayHoldTotalsWithin(key, w.m_sizeKey);
    segment->home = dir->id().device;
    segment->top = top;
    segment->path = key;
    key.pop_back();
    const WalkedFolder &folderMet = met(nullptr, key.c_str(), dir->id(), node);
    segment->frames.push_back(Frame{std::move(dir), &folderMet});
    const std::lock_guard lock(m_lock);
    m_segments.push_back(std::move(segment));
}

void Walker::Thread::step()
{
    Segment &segment = *m_segments.back();
    Frame &frame = segment.frames.back();
    if (!w.stopped()) {
        if (!frame.listed)
            return list(segment, frame);
        if (takeName(frame))
            return enter(segment, frame);
    }
    bool waiting = false;
    {
        const std::lock_guard lock(m_lock);
        waiting = frame.away > 0;
        if (!waiting)
            dropNames(frame); // what a cut walk did not enter
    }
    if (waiting)
        return awaitReturns(frame);
    finishFrame();
}

// Lists the last frame's folder whole: counts its files and notes its subfolders' names. The
// first subfolder is this thread's to enter; the others any idle thread may take.
void Walker::Thread::list(Segment &segment, Frame &frame)
{
    if (!frame.dir->holdsDescriptor() && !reopen(segment, frame)) {
        frame.listed = true;
        if (m_recorder) {
            m_recorder->listing(frame.folder->name, *frame.dir);
            m_recorder->listed(*frame.dir);
        }
        return;
    }
    if (m_recorder)
        m_recorder->listing(frame.folder->name, *frame.dir);
    m_listed.clear();
    platform::DirEntry &entry = m_entry;
    while (frame.dir->next(entry)) {
        if (m_pumped)
            m_pumped->pump();
        if (w.stopped())
            return;
        if (!entry.isDirectory) {
            countFile(segment, frame, entry);
            continue;
        }
        dev_t device = 0;
        const char *why =
            w.m_policy.leftOut(entry.name, segment.home, [&] { return device = frame.dir->idOf(entry).device; });
        if (!why)
            m_listed.append(entry.name, std::strlen(entry.name) + 1);
        else if (m_recorder)
            m_recorder->leftOut(entry.name, why, device);
    }
    if (frame.dir->error())
        frame.measure.unreadable.add(shownPath(segment.path), frame.dir->error());
    if (m_recorder)
        m_recorder->listed(*frame.dir);
    bool more = false;
    {
        const std::lock_guard lock(m_lock);
        frame.listed = true;
        if (!m_listed.empty()) {
            frame.names = m_listed;
            const std::size_t first = std::strlen(frame.names.c_str()) + 1;
            m_name.assign(frame.names, 0, first - 1);
            frame.nextName = first;
            more = frame.namesLeft();
            if (more) {
                frame.offered = true;
                m_offered.fetch_add(1);
            } else {
                frame.names.clear();
                frame.nextName = 0;
            }
        }
    }
    if (more && w.m_hungry.load() > 0)
        w.tellWaiting();
    if (!m_listed.empty())
        enter(segment, frame);
    else
        giveUpDescriptorIfSpent(frame);
}

void Walker::Thread::countFile(Segment &segment, Frame &frame, const platform::DirEntry &entry)
{
    if (++m_files >= CounterBatch)
        flushCounters();
    if (!w.m_prepared.matches(entry.name))
        return;
    int error = 0;
    const platform::FileStat stat = frame.dir->statOf(entry, &error);
    // A folder where the listing saw a file or a link came since; its own size is no file's.
    if (stat.directory)
        return;
    const std::int64_t size = w.m_policy.fileBytes(stat, frame.links);
    if (error)
        frame.measure.unreadable.add(segment.path + entry.name, error);
    // A file that vanished since it was listed has no status to tell.
    if (m_recorder && (error || stat.links > 0))
        m_recorder->file(entry.name, stat, error);
    frame.measure.bytes = addBytes(frame.measure.bytes, size);
    m_bytes += static_cast<std::uint64_t>(size);
    if (w.m_matchingFile && !error)
        (*w.m_matchingFile)(m_worker, segment.path, entry.name, stat, frame.dir->id());
}

// Takes the next subfolder of frame for this thread to enter, into m_name.
bool Walker::Thread::takeName(Frame &frame)
{
    const std::lock_guard lock(m_lock);
    if (!frame.namesLeft())
        return false;
    const char *name = frame.names.c_str() + frame.nextName;
    m_name.assign(name);
    frame.nextName += m_name.size() + 1;
    if (!frame.namesLeft())
        dropNames(frame);
    return true;
}

// Enters subfolder m_name of frame, the last frame: pushes a frame for it, or adds at once what
// it adds when it is not walked. It is tested for being its own ancestor before its cached total
// is looked at: a total measured from another top may have counted a cycle this walk is inside.
void Walker::Thread::enter(Segment &segment, Frame &frame)
{
    LastFunctionName = "GetDirweight";
    if (!frame.dir->holdsDescriptor() && !reopen(segment, frame))
        return;
    const char *name = m_name.c_str();
    const std::size_t keep = segment.path.size();
    std::string &path = segment.path;
    path.append(name).push_back('/');
    w.m_counters.current.offer(path);
    const platform::DirEntry entry{name, false, false, {}};
    FolderCache::Node node = FolderCache::None;
    if (segment.lookups) {
        const platform::FolderId id = frame.dir->idOf(entry);
        node = w.m_cache.child(frame.folder->cached, name);
        std::optional<FolderMeasure> known;
        if (segment.chain.contains(id))
            known.emplace();
        else if (const TDirweight *cached = w.m_cache.find(node, w.m_sizeKey))
            known = FolderMeasure{cached->GetFilterSize(w.m_sizeKey), cached->unreadable(w.m_sizeKey)};
        if (known) {
            addTo(frame.measure, *known);
            measured.push_back({&met(frame.folder, name, id, node), std::move(*known)});
            path.resize(keep);
            return giveUpDescriptorIfSpent(frame);
        }
    }
    std::unique_ptr<platform::DirReader> child;
    openWhileShort([&] {
        // By its path once the folder being listed was parked while this thread waited.
        child = frame.dir->holdsDescriptor()
                    ? std::make_unique<platform::DirReader>(*frame.dir, name, &w.m_descriptors)
                    : std::make_unique<platform::DirReader>(path.c_str(), platform::DirReader::LastLink::NotFollowed,
                                                            &w.m_descriptors);
        return !child->outOfDescriptors();
    });
    if (child->replacedByNonFolder()) {
        path.resize(keep);
        if (frame.dir->holdsDescriptor() || reopen(segment, frame))
            countFile(segment, frame, entry);
        return giveUpDescriptorIfSpent(frame);
    }
    if (!child->isOpen() || segment.chain.contains(child->id())) {
        FolderMeasure sub;
        if (child->error())
            sub.unreadable.add(shownPath(path), child->error());
        addTo(frame.measure, sub);
        if (m_recorder)
            m_recorder->notEntered(name, *child);
        else
            measured.push_back({&met(frame.folder, name, child->id(), node), std::move(sub)});
        path.resize(keep);
        return giveUpDescriptorIfSpent(frame);
    }
    giveUpDescriptorIfSpent(frame);
    const WalkedFolder &entered = met(frame.folder, name, child->id(), node);
    segment.chain.push(child->id());
    push(segment, std::move(child), entered);
}

// The last frame is done, whole or cut: its total joins the frame below, or leaves the segment.
void Walker::Thread::finishFrame()
{
    Segment &segment = *m_segments.back();
    const bool whole = !w.stopped();
    Frame done;
    {
        const std::lock_guard lock(m_lock);
        done = std::move(segment.frames.back());
        segment.frames.pop_back();
        const std::size_t size = segment.frames.size();
        segment.firstOpen = std::min(segment.firstOpen, size > 0 ? size - 1 : 0);
        segment.firstWithNames = std::min(segment.firstWithNames, size > 0 ? size - 1 : 0);
    }
    // Nothing is away any more, so what other threads gave back is this thread's to read.
    addSubfolder(w.m_policy, done.measure, done.links, done.returned, done.returnedLinks);
    if (m_recorder) {
        m_recorder->folderDone(whole);
        folders.pop_back(); // a recording walk is one thread's: the folder it met last is done's
    }
    if (segment.frames.empty())
        return deliver(segment, done);
    Frame &parent = segment.frames.back();
    segment.chain.pop();
    addSubfolder(w.m_policy, parent.measure, parent.links, done.measure, done.links);
    segment.path.resize(parent.folder->pathLength);
    // The folder above, parked with subfolders left to enter, opens again from the one just done.
    if (parent.dir->parked() && done.dir->holdsDescriptor()) {
        const std::lock_guard lock(m_lock);
        if (parent.namesLeft()) {
            parent.dir->reopenAbove(*done.dir);
            if (parent.dir->holdsDescriptor())
                segment.firstOpen = std::min(segment.firstOpen, segment.frames.size() - 1);
        }
    }
    if (whole && !done.standIn && !m_recorder)
        measured.push_back({done.folder, std::move(done.measure)});
}

// The segment's first frame is done: a top's total is the walk's result; a subfolder taken from
// another thread goes back to the frame it was taken from.
void Walker::Thread::deliver(Segment &segment, Frame &root)
{
    // Off the stack, alive until what it measured is handed on.
    std::unique_ptr<Segment> ended;
    {
        const std::lock_guard lock(m_lock);
        ended = std::move(m_segments.back());
        m_segments.pop_back();
    }
    if (segment.top != NoTop) {
        w.m_results[segment.top] = std::move(root.measure);
        return topDone(segment.top);
    }
    // The taken subfolder itself was kept as measured when its own frame ended.
    {
        const std::lock_guard lock(segment.giver->m_lock);
        Frame &into = *segment.into;
        addSubfolder(w.m_policy, into.returned, into.returnedLinks, root.measure, root.links);
        --into.away;
    }
    w.tellWaiting();
}

// The last frame waits for subfolders that other threads took. Meanwhile this thread takes work
// of others onto its stack, or sleeps holding no descriptor: those threads may need one.
void Walker::Thread::awaitReturns(Frame &frame)
{
    giveUpDescriptorIfSpent(frame);
    w.m_hungry.fetch_add(1);
    const std::uint64_t seen = [this] {
        const std::lock_guard lock(w.m_waitLock);
        return w.m_news;
    }();
    bool back = false;
    {
        const std::lock_guard lock(m_lock);
        back = frame.away == 0;
    }
    if (!back && (w.stopped() || !takeFromOthers()))
        sleepUntilNews(seen);
    w.m_hungry.fetch_sub(1);
}

bool Walker::Thread::takeFromOthers()
{
    if (w.stopped() || w.m_descriptors.exhausted() || w.m_recorderOf)
        return false;
    const std::size_t count = w.m_threads.size();
    for (std::size_t k = 1; k < count; ++k) {
        Thread &giver = *w.m_threads[(m_slot + k) % count];
        if (giver.m_offered.load() == 0)
            continue;
        if (std::unique_ptr<Segment> taken = takeFrom(giver)) {
            const std::lock_guard lock(m_lock);
            m_segments.push_back(std::move(taken));
            return true;
        }
    }
    return false;
}

// Takes a subfolder not yet entered from the frame nearest the top of giver's stack, where the
// most work lies, with a descriptor of that frame's folder to open it from.
std::unique_ptr<Walker::Segment> Walker::Thread::takeFrom(Thread &giver)
{
    auto segment = std::make_unique<Segment>();
    const WalkedFolder *folder = nullptr;
    {
        const std::lock_guard lock(giver.m_lock);
        Frame *from = nullptr;
        Segment *in = nullptr;
        for (const std::unique_ptr<Segment> &candidate : giver.m_segments) {
            std::size_t &first = candidate->firstWithNames;
            while (first < candidate->frames.size() && !candidate->frames[first].namesLeft())
                ++first;
            for (std::size_t i = first; i < candidate->frames.size() && !from; ++i) {
                Frame &frame = candidate->frames[i];
                if (frame.offered && frame.namesLeft() && frame.dir->holdsDescriptor()) {
                    from = &frame;
                    in = candidate.get();
                }
            }
            if (from)
                break;
        }
        if (!from)
            return nullptr;
        auto dir = std::make_unique<platform::DirReader>(*from->dir, &w.m_descriptors);
        if (!dir->isOpen())
            return nullptr;
        Frame standIn{std::move(dir), from->folder};
        standIn.listed = true;
        standIn.standIn = true;
        const char *name = from->names.c_str() + from->nextName;
        const std::size_t length = std::strlen(name) + 1;
        standIn.names.assign(name, length);
        from->nextName += length;
        if (!from->namesLeft())
            giver.dropNames(*from);
        ++from->away;
        segment->frames.push_back(std::move(standIn));
        segment->above = in->above;
        segment->lookups = in->lookups;
        segment->home = in->home;
        segment->giver = &giver;
        segment->into = from;
        folder = from->folder;
    }
    folder->pathInto(segment->path);
    segment->chain = *segment->above;
    std::vector<platform::FolderId> ids;
    for (const WalkedFolder *f = folder; f; f = f->parent)
        ids.push_back(f->id);
    for (auto id = ids.rbegin(); id != ids.rend(); ++id)
        segment->chain.push(*id);
    return segment;
}

void Walker::Thread::sleepUntilNews(std::uint64_t seen)
{
    parkAll();
    flushCounters();
    std::unique_lock lock(w.m_waitLock);
    w.m_waiting.wait_for(lock, IdleSlice, [&] { return w.m_news != seen; });
}

// Opens a folder with attempt (true unless it failed for want of descriptors). While they are
// short it gives back those of this thread's folders nearest the top, then waits for other
// threads to give theirs back; the folder being listed may be parked then, and attempt must open
// by path once it is.
template <typename Attempt> void Walker::Thread::openWhileShort(Attempt attempt)
{
    while (w.m_descriptors.exhausted() && parkNearestTop()) {
    }
    int noneHeld = 0;
    while (!attempt()) {
        if (!parkNearestTop() && !awaitDescriptor(noneHeld))
            return;
    }
}

// With no descriptor to be had, everything this thread holds goes back, so that the threads
// waiting for one never hold the ones they wait for; then it waits for another thread to give one
// back. False when the walk stops, or when its threads held none through many tries: the rest of
// the process holds them all. Threads that wait hold none, so while the walk holds any, a thread
// that is not waiting holds it and will give it back, however long the system keeps it from
// running; no clock decides that a folder cannot be read.
bool Walker::Thread::awaitDescriptor(int &noneHeld)
{
    parkAll();
    if (w.stopped())
        return false;
    noneHeld = w.m_descriptors.held() == 0 ? noneHeld + 1 : 0;
    if (noneHeld >= TriesWithNoneHeld)
        return false;
    std::this_thread::sleep_for(DescriptorWait);
    return true;
}

// Parks the open folder nearest the top of this thread's walks, never the last frame: the one
// being listed or entered from.
bool Walker::Thread::parkNearestTop()
{
    const std::lock_guard lock(m_lock);
    for (const std::unique_ptr<Segment> &segment : m_segments) {
        const bool last = segment == m_segments.back();
        const std::size_t end = segment->frames.size() - (last ? 1 : 0);
        std::size_t &first = segment->firstOpen;
        while (first < end && !segment->frames[first].dir->holdsDescriptor())
            ++first;
        if (first < end) {
            segment->frames[first++].dir->park();
            return true;
        }
    }
    return false;
}

void Walker::Thread::parkAll()
{
    const std::lock_guard lock(m_lock);
    for (const std::unique_ptr<Segment> &segment : m_segments) {
        for (std::size_t &first = segment->firstOpen; first < segment->frames.size(); ++first) {
            platform::DirReader &dir = *segment->frames[first].dir;
            if (dir.holdsDescriptor())
                dir.park();
        }
    }
}

// Opens the last frame's folder again by its path after it was parked. False when that failed:
// what it had left to list or enter is lost, and recorded when that is a failure.
bool Walker::Thread::reopen(Segment &segment, Frame &frame)
{
    if (!frame.dir->parked())
        return frame.dir->holdsDescriptor();
    openWhileShort([&] {
        const std::lock_guard lock(m_lock); // other threads look at its descriptor
        frame.dir->reopenAt(segment.path.c_str());
        return !frame.dir->outOfDescriptors();
    });
    const std::lock_guard lock(m_lock);
    if (frame.dir->holdsDescriptor()) {
        segment.firstOpen = std::min(segment.firstOpen, segment.frames.size() - 1);
        return true;
    }
    if (frame.dir->error())
        frame.measure.unreadable.add(shownPath(segment.path), frame.dir->error());
    frame.dir->abandon();
    dropNames(frame);
    return false;
}

// No subfolder of frame is left for any thread to enter; the lock is held.
void Walker::Thread::dropNames(Frame &frame)
{
    frame.names = std::string();
    frame.nextName = 0;
    if (frame.offered) {
        frame.offered = false;
        m_offered.fetch_sub(1);
    }
}

// A listed folder with no subfolder left to enter needs its descriptor no more.
void Walker::Thread::giveUpDescriptorIfSpent(Frame &frame)
{
    const std::lock_guard lock(m_lock);
    if (frame.listed && !frame.namesLeft())
        frame.dir->finish();
}

const WalkedFolder &Walker::Thread::met(const WalkedFolder *parent, const char *name, platform::FolderId id,
                                        FolderCache::Node cached)
{
    const std::size_t length = parent ? parent->pathLength + std::strlen(name) + 1 : std::strlen(name) + 1;
    folders.push_back({parent, name, id, length, cached});
    return folders.back();
}

void Walker::Thread::push(Segment &segment, std::unique_ptr<platform::DirReader> dir, const WalkedFolder &folder)
{
    const std::lock_guard lock(m_lock);
    segment.frames.push_back(Frame{std::move(dir), &folder});
}

void Walker::Thread::flushCounters()
{
    w.m_counters.files.fetch_add(m_files, std::memory_order_relaxed);
    w.m_counters.bytes.fetch_add(m_bytes, std::memory_order_relaxed);
    m_files = m_bytes = 0;
}
