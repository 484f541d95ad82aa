/*
 * Measures folders of a loaded scan the way the disk walk measures live ones. storedSubfolders and
 * storedLooseFiles answer for the direct children of the request's folder, and StoredWalk walks
 * one top folder at a time, depth first. Each stored file becomes the status a disk read would
 * give, through storedStat, and is counted through the request's filter and policy, so sizes, hard
 * links once and unreadable items come out as for the live file system. StoredWalk keeps a stack
 * of frames and one path string that grows and shrinks with it. Each finished frame folds its
 * bytes, unreadable items and link set into its parent and writes its total to the folder cache
 * under the request's size key.
 */
#include "engine/measure/StoredWalk.h"

#include "engine/cache/ByteSum.h"
#include "engine/request/MeasureRequest.h"
#include "engine/measure/SizeEngine.h"
#include "engine/walk/WalkObserver.h"
#include "platform/LastFunctionName.h"

#include <cerrno>

namespace {

// The export says that an item could not be read, not why.
constexpr int StoredReadError = EIO;

// Drops the key's trailing "/" except at the root: "/usr/" gives "/usr", and "/" stays "/".
std::string shownPath(const std::string &key)
{
    return key.size() > 1 ? key.substr(0, key.size() - 1) : key;
}

const StoredTree &treeOf(const MeasureRequest &request)
{
    // Callers hold a request made with a stored tree; stored() is dereferenced as it is.
    return *request.stored();
}

// The status a walk would have read of a stored file.
platform::FileStat storedStat(const StoredTree &tree, StoredTree::Item file)
{
    const StoredTree::Record &record = tree[file];
    platform::FileStat stat;
    stat.size = record.apparent;
    // Disk bytes round up to whole 512-byte blocks: 1000 bytes give 1 + 1 = 2 blocks, and 1024
    // give exactly 2.
    stat.blocks = record.disk / 512 + (record.disk % 512 != 0);
    stat.links = record.links;
    // Device and inode together form the id that LinkSet uses to recognise two names of one file.
    stat.id = {static_cast<dev_t>(tree.device(file)), static_cast<ino_t>(record.inode)};
    return stat;
}

// The identity of a stored folder, in place of the one the live folder had.
platform::FolderId storedId(const StoredTree &tree, StoredTree::Item folder)
{
    // Exports leave a folder's inode out; its place in the scan is as unique.
    const std::uint64_t inode = tree[folder].inode ? tree[folder].inode : folder + 1;
    return {static_cast<dev_t>(tree.device(folder)), static_cast<ino_t>(inode)};
}

// A matching file of folder (at path, ending in "/") as a walk of the disk counts it: its bytes
// under the policy, told to matchingFile; a file the scan could not read is recorded instead.
std::int64_t matchingFileBytes(const MeasureRequest &request, StoredTree::Item file, StoredTree::Item folder,
                               const std::string &path, LinkSet &links, Unreadable &unreadable,
                               const MatchingFileHook &matchingFile)
{
    const StoredTree &tree = *request.stored();
    const char *name = tree.name(file);
    // An unread file adds 0 bytes, and it reaches neither the link set nor the hook.
    if (tree[file].readError) {
        unreadable.add(path + name, StoredReadError);
        return 0;
    }
    const platform::FileStat stat = storedStat(tree, file);
    const std::int64_t bytes = request.policy().fileBytes(stat, links);
    // The hook hears of every readable matching file, also one that adds 0 here because hard links
    // once has already counted it.
    if (matchingFile)
        matchingFile(0, path, name, stat, storedId(tree, folder));
    return bytes;
}

} // namespace

std::vector<std::string> storedSubfolders(const MeasureRequest &request, ListedIds *ids)
{
    const StoredTree &tree = treeOf(request);
    const StoredTree::Item folder = tree.folderAt(request.key());
    std::vector<std::string> paths;
    if (ids)
        ids->folder = storedId(tree, folder);
    // A folder's items form a list from firstChild through next, ended by None.
    for (StoredTree::Item item = tree[folder].firstChild; item != StoredTree::None; item = tree[item].next) {
        if (!tree[item].folder)
            continue;
        // The key ends in "/", so key plus name is the subfolder's path without a trailing "/".
        paths.push_back(request.key() + tree.name(item));
        if (ids)
            ids->subfolders.push_back(storedId(tree, item));
    }
    return paths;
}

std::int64_t storedLooseFiles(const MeasureRequest &request, std::int64_t &fileCount, Unreadable &unreadable,
                              WalkCounters &counters, WalkObserver &observer, const MatchingFileHook &matchingFile)
{
    const StoredTree &tree = treeOf(request);
    const StoredTree::Item folder = tree.folderAt(request.key());
    const std::string &base = request.key();
    std::int64_t total = 0;
    std::uint64_t files = 0;
    fileCount = 0;
    // This set covers only the folder's own files, so two names of one file directly in it count
    // once under hard links once.
    LinkSet links;
    // An unreadable folder is recorded under its shown path, and the items the scan holds for it
    // are still counted.
    if (tree[folder].readError)
        unreadable.add(request.folder(), StoredReadError);
    for (StoredTree::Item item = tree[folder].firstChild; item != StoredTree::None; item = tree[item].next) {
        observer.pump();
        if (tree[item].folder)
            continue;
        // files counts every file, for progress; fileCount counts only those the filter matches.
        ++files;
        if (!request.prepared().matches(tree.name(item)))
            continue;
        ++fileCount;
        total = addBytes(total, matchingFileBytes(request, item, folder, base, links, unreadable, matchingFile));
    }
    // The shared counters are updated once, after the loop, rather than for each item.
    counters.files.fetch_add(files, std::memory_order_relaxed);
    counters.bytes.fetch_add(static_cast<std::uint64_t>(total), std::memory_order_relaxed);
    return total;
}

StoredWalk::StoredWalk(FolderCache &cache, const MeasureRequest &request, const std::atomic<bool> &cancel,
                       WalkCounters &counters, const MatchingFileHook &matchingFile)
    : m_cache(cache), m_request(request), m_tree(*request.stored()), m_sizeKey(cache.keyOf(request.sizeKey())),
      m_cancel(cancel), m_counters(counters), m_matchingFile(matchingFile)
{
}

// A top not reached because of a cancel keeps the cut measure it starts with. A top that is not in
// the tree gets a default measure.
std::vector<FolderMeasure> StoredWalk::measure(const std::vector<std::string> &folders, bool useCache,
                                               WalkObserver &observer)
{
    LastFunctionName = "GetDirweight";
    FolderMeasure notBegun;
    notBegun.cut = true;
    std::vector<FolderMeasure> results(folders.size(), notBegun);
    for (std::size_t i = 0; i < folders.size() && !stopped(); ++i) {
        observer.measuringSubfolder(i, folders[i]);
        observer.pump();
        // Paths in the tree are looked up in key form, ending in "/".
        const std::string key = withTrailingDelimiter(folders[i]);
        const StoredTree::Item top = m_tree.folderAt(key);
        results[i] = top == StoredTree::None ? FolderMeasure() : walk(top, key, useCache, observer);
        m_counters.topsDone.fetch_add(1, std::memory_order_relaxed);
    }
    return results;
}

// One top, depth first on an explicit stack, so depth costs no call stack.
FolderMeasure StoredWalk::walk(StoredTree::Item top, const std::string &key, bool useCache, WalkObserver &observer)
{
    const MeasurePolicy &policy = m_request.policy();
    FolderCache::Node node = useCache ? m_cache.nodeOf(key) : FolderCache::None;
    // A cached total for the top serves it without any walk.
    if (const TDirweight *cached = m_cache.find(node, m_sizeKey))
        return {cached->GetFilterSize(m_sizeKey), cached->unreadable(m_sizeKey)};
    // As in a walk of the disk: a cached total says nothing of the linked files it counted.
    const bool lookups = useCache && policy.totalIsSumOfParts() && m_cache.mayHoldTotalsWithin(key, m_sizeKey);
    m_cache.noteWalkRoot(key, m_sizeKey);
    // The top's device is the home that one file system compares subfolders against.
    const std::uint64_t home = m_tree.device(top);
    m_path = key;
    m_frames.clear();
    m_frames.push_back({top, m_tree[top].firstChild, key.size(), m_cache.make(key), {}, {}});
    if (m_tree[top].readError)
        m_frames.back().measure.unreadable.add(shownPath(key), StoredReadError);
    // whole becomes true only when the root frame runs out of items; a cancel leaves it false, and
    // the result is marked cut.
    bool whole = false;
    while (!stopped()) {
        Frame &frame = m_frames.back();
        if (frame.next == StoredTree::None) {
            if (m_frames.size() == 1) {
                whole = true;
                break;
            }
            // frame points into m_frames, so it is moved out before pop_back destroys it. parent
            // is read after the pop, from the new back().
            Frame done = std::move(frame);
            m_frames.pop_back();
            Frame &parent = m_frames.back();
            // Under hard links once, a 100-byte file met in both parent and child is in both sets:
            // absorb returns 100, and the child adds its total less 100.
            const std::int64_t twice = policy.linksOnce() ? parent.links.absorb(done.links) : 0;
            parent.measure.bytes = withSubfolder(parent.measure.bytes, done.measure.bytes, twice);
            parent.measure.unreadable.add(done.measure.unreadable);
            m_cache.add(done.node, m_sizeKey, done.measure.bytes, std::move(done.measure.unreadable));
            // Cuts the shared path back to the parent's, which ends in "/".
            m_path.resize(parent.pathLength);
            continue;
        }
        const StoredTree::Item item = frame.next;
        // next advances before enter() pushes a frame, because the push can move the vector and
        // leave frame dangling.
        frame.next = m_tree[item].next;
        observer.pump();
        // A folder left out by the policy or marked excluded is not entered and adds nothing. Its
        // device is read only if one file system asks for it.
        if (!m_tree[item].folder)
            countFile(frame, item);
        else if (!policy.leftOut(m_tree.name(item), static_cast<dev_t>(home),
                                 [&] { return static_cast<dev_t>(m_tree.device(item)); })
                 && m_tree[item].excluded == StoredTree::Excluded::No)
            enter(item, lookups);
    }
    FolderMeasure result = std::move(m_frames.front().measure);
    result.cut = !whole;
    // Here the top's total goes to cache only under hard links once, and only after a whole walk.
    if (whole && !policy.totalIsSumOfParts())
        m_cache.add(m_frames.front().node, m_sizeKey, result.bytes, result.unreadable);
    m_frames.clear();
    return result;
}

void StoredWalk::countFile(Frame &frame, StoredTree::Item file)
{
    // Every file counts toward progress; bytes are added only for files that match.
    m_counters.files.fetch_add(1, std::memory_order_relaxed);
    const char *name = m_tree.name(file);
    if (!m_request.prepared().matches(name))
        return;
    const std::int64_t size =
        matchingFileBytes(m_request, file, frame.folder, m_path, frame.links, frame.measure.unreadable, m_matchingFile);
    frame.measure.bytes = addBytes(frame.measure.bytes, size);
    m_counters.bytes.fetch_add(static_cast<std::uint64_t>(size), std::memory_order_relaxed);
}

void StoredWalk::enter(StoredTree::Item folder, bool lookups)
{
    Frame &parent = m_frames.back();
    const char *name = m_tree.name(folder);
    // A cached child total is added as it is, and the child is never entered, so neither its path
    // nor its link set is built.
    if (lookups) {
        const FolderCache::Node node = m_cache.child(parent.node, name);
        if (const TDirweight *cached = m_cache.find(node, m_sizeKey)) {
            parent.measure.bytes = addBytes(parent.measure.bytes, cached->GetFilterSize(m_sizeKey));
            parent.measure.unreadable.add(cached->unreadable(m_sizeKey));
            return;
        }
    }
    // The new frame's pathLength includes the trailing "/", which the pop in walk() trims back to.
    m_path.append(name).push_back('/');
    m_counters.current.offer(m_path);
    const FolderCache::Node node = m_cache.make(parent.node, name);
    Frame frame{folder, m_tree[folder].firstChild, m_path.size(), node, {}, {}};
    // An unreadable folder is still entered, and its stored items are walked.
    if (m_tree[folder].readError)
        frame.measure.unreadable.add(shownPath(m_path), StoredReadError);
    m_frames.push_back(std::move(frame));
}
