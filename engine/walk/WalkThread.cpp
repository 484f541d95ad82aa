#include "engine/walk/WalkThread.h"

#include "engine/cache/FolderCache.h"
#include "engine/walk/TreeRecorder.h"
#include "platform/LastFunctionName.h"

#include <cstring>

std::string Walker::Thread::shownPath(const std::string &key)
{
    return key.size() > 1 ? key.substr(0, key.size() - 1) : key;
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
    if (w.stopped())
        return done();
    result.cut = false; // unless its walk is cut, below
    int error = 0;
    if (!platform::isExistingFolder(folder.c_str(), &error)) {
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
            // A folder again since it opened as a link: neither walked nor counted, as in a listing.
            if (file.directory)
                return done();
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
    w.m_openedTops[top] = dir->id();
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
    segment->frames.emplace_back(std::move(dir), &folderMet);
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
    segment.frames.emplace_back(std::move(dir), &folder);
}

void Walker::Thread::flushCounters()
{
    w.m_counters.files.fetch_add(m_files, std::memory_order_relaxed);
    w.m_counters.bytes.fetch_add(m_bytes, std::memory_order_relaxed);
    m_files = m_bytes = 0;
}
