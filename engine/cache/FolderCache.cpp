/*
 * Keeps a tree of folders as a vector whose indexes are Nodes, each folder holding its parent, its
 * own name and an optional set of totals per filter. A hash set of those indexes finds a child by
 * parent and name without building a path. A path key is resolved name by name from Above, and a
 * folder's path is rebuilt by climbing parents. Folders are only removed all at once by clear();
 * erasing empties entries and keeps the folders. Per filter, the folders a walk started at, and
 * every folder above them, are kept to answer whether any totals may lie within a path.
 */
#include "engine/cache/FolderCache.h"

#include "engine/cache/HeapBytes.h"
#include "platform/LastFunctionName.h"

#include <algorithm>
#include <vector>

namespace {

// Room for a walk of a good-sized tree before the first rehash, for a few hundred KiB.
constexpr std::size_t InitialBuckets = 1 << 15;

// Calls each(name) for every name of key, the first one empty when key begins with "/"; the
// trailing "/" ends the last name. Stops at the first call that returns false.
template <typename Each>
bool forEachName(std::string_view key, Each each)
{
    // For "/a/b/" the names are "", "a" and "b"; an empty key gives one empty name.
    if (key.ends_with('/'))
        key.remove_suffix(1);
    for (;;) {
        const std::size_t end = key.find('/');
        if (!each(key.substr(0, end)))
            return false;
        if (end == std::string_view::npos)
            return true;
        key.remove_prefix(end + 1);
    }
}

// What an unordered container spends per element besides the element: the link and the hash.
constexpr std::size_t PerHashedElement = 2 * sizeof(void *);

} // namespace

std::size_t FolderCache::Hash::operator()(Probe probe) const
{
    // The parent index is multiplied so that equal names under different parents spread apart.
    return std::hash<std::string_view>()(probe.name) ^ (std::size_t(probe.parent) * 0x9e3779b97f4a7c15ULL);
}

std::size_t FolderCache::Hash::operator()(Node node) const
{
    const Folder &folder = (*folders)[node];
    return (*this)(Probe{folder.parent, folder.name});
}

bool FolderCache::Equal::operator()(Probe a, Node b) const
{
    const Folder &folder = (*folders)[b];
    return a.parent == folder.parent && a.name == folder.name;
}

FolderCache::Node FolderCache::child(Node parent, std::string_view name) const
{
    // A key passing through a missing folder keeps yielding None here, so lookups below it cost
    // nothing.
    if (parent == None || m_index.empty())
        return None;
    const auto it = m_index.find(Probe{parent, name});
    return it == m_index.end() ? None : *it;
}

FolderCache::Node FolderCache::nodeOf(std::string_view key) const
{
    Node node = Above;
    const bool found = forEachName(key, [&](std::string_view name) {
        node = child(node, name);
        return node != None;
    });
    return found ? node : None;
}

FolderCache::Node FolderCache::make(Node parent, std::string_view name)
{
    if (const Node known = child(parent, name); known != None)
        return known;
    if (m_index.empty())
        m_index.reserve(InitialBuckets);
    // The folder is pushed before it is inserted, because hashing a Node reads its folder from
    // m_folders.
    const Node node = static_cast<Node>(m_folders.size());
    m_folders.push_back({parent, std::string(name), std::nullopt});
    m_index.insert(node);
    return node;
}

FolderCache::Node FolderCache::make(std::string_view key)
{
    Node node = Above;
    forEachName(key, [&](std::string_view name) {
        node = make(node, name);
        return true;
    });
    return node;
}

const TDirweight *FolderCache::find(Node node, std::string_view filter) const
{
    if (node == None)
        return nullptr;
    const std::optional<TDirweight> &entry = m_folders[node].entry;
    return entry && entry->FilterHasSizeInfo(filter) ? &*entry : nullptr;
}

const TDirweight *FolderCache::entryAt(std::string_view key) const
{
    const Node node = nodeOf(key);
    return node != None && m_folders[node].entry ? &*m_folders[node].entry : nullptr;
}

std::string_view FolderCache::keyOf(std::string_view filter)
{
    // Returning the very view handed out last skips a lookup when one filter is added to many
    // folders in a row.
    if (filter.data() == m_lastKey.data() && filter.size() == m_lastKey.size())
        return m_lastKey;
    const auto kept = m_keys.find(filter);
    // Filters are kept once each in m_keys, and the returned view points into that set, whose
    // elements stay put as it grows.
    m_lastKey = kept != m_keys.end() ? *kept : *m_keys.emplace(filter).first;
    return m_lastKey;
}

void FolderCache::add(Node node, std::string_view filter, std::int64_t bytes, Unreadable unreadable)
{
    // Recorded so that a failure here can be reported by name.
    LastFunctionName = "AddToFolderCache";
    filter = keyOf(filter);
    std::optional<TDirweight> &entry = m_folders[node].entry;
    if (entry)
        entry->SetFilterSize(filter, bytes, std::move(unreadable));
    else
        entry.emplace(filter, bytes, std::move(unreadable));
}

void FolderCache::eraseWithAncestors(std::string_view key)
{
    Node node = Above;
    // Empties the folder and each folder on the way to it, since each of their totals includes its
    // bytes; it stops at the first name not in the cache.
    forEachName(key, [&](std::string_view name) {
        node = child(node, name);
        if (node != None)
            m_folders[node].entry.reset();
        return node != None;
    });
}

void FolderCache::clear(std::string_view filter)
{
    for (Folder &folder : m_folders) {
        if (folder.entry)
            folder.entry->RemoveSizeInfo(filter);
    }
    // The filter's folders and their empty entries stay; only its sizes and walk roots go.
    if (const auto walks = m_walkRoots.find(filter); walks != m_walkRoots.end())
        m_walkRoots.erase(walks);
}

void FolderCache::clear()
{
    m_index.clear();
    m_folders.clear();
    m_walkRoots.clear();
    m_keys.clear();
    // The kept view would otherwise point into the keys just freed.
    m_lastKey = {};
}

void FolderCache::noteWalkRoot(std::string_view key, std::string_view filter)
{
    auto kept = m_walkRoots.find(filter);
    if (kept == m_walkRoots.end())
        kept = m_walkRoots.emplace(std::string(filter), WalkRoots()).first;
    WalkRoots &walks = kept->second;
    const Node root = make(key);
    walks.roots.insert(root);
    // Marks each folder above the root, stopping at the first already marked: after /a/b/, noting
    // /a/c/ stops at a, since a and "" above it are marked.
    for (Node above = m_folders[root].parent; above != Above && walks.aboveRoots.insert(above).second;)
        above = m_folders[above].parent;
}

bool FolderCache::mayHoldTotalsWithin(std::string_view key, std::string_view filter) const
{
    const auto walks = m_walkRoots.find(filter);
    if (walks == m_walkRoots.end())
        return false;
    Node node = Above;
    bool rootAbove = false;
    // rootAbove is set for every name, so once the loop ends it tells whether the last folder
    // reached is a root.
    const bool found = forEachName(key, [&](std::string_view name) {
        node = child(node, name);
        rootAbove = node != None && walks->second.roots.contains(node);
        return node != None && !rootAbove;
    });
    // With a root at /a/b/, /a/b/c/ is true through b, /a/ is true as a folder above a root, and
    // /x/ is false.
    return rootAbove || (found && walks->second.aboveRoots.contains(node));
}

FolderCache::Entries FolderCache::entries() const
{
    Entries all;
    for (std::size_t node = 0; node < m_folders.size(); ++node) {
        if (m_folders[node].entry)
            all.emplace(pathOf(static_cast<Node>(node)), *m_folders[node].entry);
    }
    return all;
}

std::string FolderCache::pathOf(Node node) const
{
    std::vector<const std::string *> names;
    for (; node != Above; node = m_folders[node].parent)
        names.push_back(&m_folders[node].name);
    std::string path;
    // Names are gathered from the folder up, then written top first; a top named "" makes the path
    // begin with "/".
    std::for_each(names.rbegin(), names.rend(), [&](const std::string *name) { path.append(*name).push_back('/'); });
    return path;
}

std::size_t FolderCache::bytesHeld() const
{
    std::size_t bytes = m_folders.size() * sizeof(Folder);
    for (const Folder &folder : m_folders)
        bytes += heapBytes(folder.name) + (folder.entry ? folder.entry->bytesHeld() : 0);
    // An estimate: each bucket is one pointer, each element its Node plus a link and a hash.
    bytes += m_index.bucket_count() * sizeof(void *) + m_index.size() * (sizeof(Node) + PerHashedElement);
    for (const std::string &key : m_keys)
        bytes += heapBytes(key) + sizeof(key) + PerHashedElement;
    for (const auto &[filter, walks] : m_walkRoots) {
        bytes += heapBytes(filter);
        for (const std::unordered_set<Node> *nodes : {&walks.roots, &walks.aboveRoots})
            bytes += nodes->bucket_count() * sizeof(void *) + nodes->size() * (sizeof(Node) + PerHashedElement);
    }
    return bytes;
}

std::string withTrailingDelimiter(const std::string &path)
{
    std::string result = path;
    // "/a//" becomes "/a/" and "//" becomes "/"; a lone "/" is kept.
    while (result.size() > 1 && result.back() == '/' && result[result.size() - 2] == '/')
        result.pop_back();
    // An empty path becomes "/".
    if (result.empty() || result.back() != '/')
        result.push_back('/');
    return result;
}
