#pragma once

// What the walk's threads keep and do; only the walk's own sources include it.

#include "engine/walk/Walker.h"
#include "platform/DirReader.h"
#include "platform/FolderChain.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    static constexpr std::size_t NoTop = SIZE_MAX; // as top: a subfolder taken from another thread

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
    void deliver(Segment &segment, Frame &root, bool whole);
    void awaitReturns(Frame &frame);
    bool takeFromOthers();
    std::unique_ptr<Segment> takeFrom(Thread &giver);
    void sleepUntilNews(std::uint64_t seen);

    template <typename Attempt> void openWhileShort(Attempt attempt);
    bool awaitDescriptor(int &noneHeld);
    bool parkNearestTop();
    bool parkAll(); // true when it gave any descriptor back
    bool reopen(Segment &segment, Frame &frame);
    void giveUpDescriptorIfSpent(Frame &frame);
    void dropNames(Frame &frame);

    const WalkedFolder &met(const WalkedFolder *parent, const char *name, platform::FolderId id,
                            FolderCache::Node cached);
    void push(Segment &segment, std::unique_ptr<platform::DirReader> dir, const WalkedFolder &folder);
    void flushCounters();

    // How a folder is named where the user is told it could not be read.
    static std::string shownPath(const std::string &key);
    static void addTo(FolderMeasure &measure, const FolderMeasure &sub);
    static void addSubfolder(const MeasurePolicy &policy, FolderMeasure &measure, LinkSet &links,
                             const FolderMeasure &sub, LinkSet &below);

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

// Opens a folder with attempt (true unless it failed for want of descriptors). While they are
// short it gives back those of this thread's folders nearest the top, then waits for other
// threads to give theirs back; the folder being listed may be parked then, and attempt must open
// by path once it is.
template <typename Attempt> inline void Walker::Thread::openWhileShort(Attempt attempt)
{
    while (w.m_descriptors.exhausted() && parkNearestTop()) {
    }
    int noneHeld = 0;
    while (!attempt()) {
        if (!parkNearestTop() && !awaitDescriptor(noneHeld))
            return;
    }
}
