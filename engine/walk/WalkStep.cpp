#include "engine/walk/WalkThread.h"

#include "engine/cache/ByteSum.h"
#include "engine/cache/FolderCache.h"
#include "engine/walk/TreeRecorder.h"
#include "engine/walk/WalkObserver.h"
#include "platform/LastFunctionName.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Files a thread counts on its own before the shared progress counters hear of them, so the
// threads do not fight over one cache line per file.
constexpr std::uint64_t CounterBatch = 256;

} // namespace

void Walker::Thread::addTo(FolderMeasure &measure, const FolderMeasure &sub)
{
    measure.bytes = addBytes(measure.bytes, sub.bytes);
    measure.unreadable.add(sub.unreadable);
}

// A finished subfolder's total and linked files join a folder's; those the folder had counted
// already come off.
void Walker::Thread::addSubfolder(const MeasurePolicy &policy, FolderMeasure &measure, LinkSet &links,
                                  const FolderMeasure &sub, LinkSet &below)
{
    const std::int64_t twice = policy.linksOnce() ? links.absorb(below) : 0;
    measure.bytes = withSubfolder(measure.bytes, sub.bytes, twice);
    measure.unreadable.add(sub.unreadable);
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
    // Read in place: with nothing left to enter and nothing away, no other thread looks into it.
    Frame &done = segment.frames.back();
    // Nothing is away any more, so what other threads gave back is this thread's to read.
    addSubfolder(w.m_policy, done.measure, done.links, done.returned, done.returnedLinks);
    if (m_recorder) {
        m_recorder->folderDone(whole);
        folders.pop_back(); // a recording walk is one thread's: the folder it met last is done's
    }
    const std::size_t below = segment.frames.size() - 1;
    if (below == 0)
        return deliver(segment, done, whole);
    Frame &parent = segment.frames[below - 1];
    segment.chain.pop();
    addSubfolder(w.m_policy, parent.measure, parent.links, done.measure, done.links);
    segment.path.resize(parent.folder->pathLength);
    if (whole && !done.standIn && !m_recorder)
        measured.push_back({done.folder, std::move(done.measure)});
    const std::lock_guard lock(m_lock);
    // The folder above, parked with subfolders left to enter, opens again from the one just done.
    if (parent.dir->parked() && done.dir->holdsDescriptor() && parent.namesLeft())
        parent.dir->reopenAbove(*done.dir);
    segment.frames.pop_back();
    segment.firstOpen = std::min(segment.firstOpen, below - 1);
    segment.firstWithNames = std::min(segment.firstWithNames, below - 1);
}

// The segment's first frame is done: a top's total is the walk's result, cut unless whole; a
// subfolder taken from another thread goes back to the frame it was taken from.
void Walker::Thread::deliver(Segment &segment, Frame &root, bool whole)
{
    // Off the stack, alive until what it measured is handed on.
    std::unique_ptr<Segment> ended;
    {
        const std::lock_guard lock(m_lock);
        ended = std::move(m_segments.back());
        m_segments.pop_back();
    }
    if (segment.top != Segment::NoTop) {
        w.m_results[segment.top] = std::move(root.measure);
        w.m_results[segment.top].cut = !whole;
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
