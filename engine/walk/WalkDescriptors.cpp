#include "engine/walk/WalkThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// How long a thread that found no descriptor sleeps before it tries again, and how many failed
// tries in a row (some 10 ms), with the walk's threads holding none, show that the rest of the
// process holds them all.
constexpr std::chrono::microseconds DescriptorWait{200};
constexpr int TriesWithNoneHeld = 50;

std::atomic<std::uint64_t> g_descriptorWaits{0};

} // namespace

std::uint64_t Walker::descriptorWaits()
{
    return g_descriptorWaits.load(std::memory_order_relaxed);
}

// With no descriptor to be had, everything this thread holds goes back, so that the threads
// waiting for one never hold the ones they wait for. When that gave any back, the open tries again
// at once: a thread alone, or the last to hold any, would otherwise wait for itself. Holding none,
// it waits for another thread to give one back. False when the walk stops, or when its threads
// held none through many tries: the rest of the process holds them all. Threads that wait hold
// none, so while the walk holds any, a thread that is not waiting holds it and will give it back,
// however long the system keeps it from running; no clock decides that a folder cannot be read.
bool Walker::Thread::awaitDescriptor(int &noneHeld)
{
    const bool gaveBack = parkAll();
    if (w.stopped())
        return false;
    if (gaveBack)
        return true;
    noneHeld = w.m_descriptors.held() == 0 ? noneHeld + 1 : 0;
    if (noneHeld >= TriesWithNoneHeld)
        return false;
    g_descriptorWaits.fetch_add(1, std::memory_order_relaxed);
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

bool Walker::Thread::parkAll()
{
    const std::lock_guard lock(m_lock);
    bool parked = false;
    for (const std::unique_ptr<Segment> &segment : m_segments) {
        for (std::size_t &first = segment->firstOpen; first < segment->frames.size(); ++first) {
            platform::DirReader &dir = *segment->frames[first].dir;
            if (dir.holdsDescriptor()) {
                dir.park();
                parked = true;
            }
        }
    }
    return parked;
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
