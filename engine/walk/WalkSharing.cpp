#include "engine/walk/WalkThread.h"

#include <chrono>
#include <cstring>

namespace {

// How long a thread with nothing to do sleeps at most before it looks for work again; it is
// woken sooner when there is some.
constexpr std::chrono::milliseconds IdleSlice{5};

} // namespace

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
