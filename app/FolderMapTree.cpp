#include "app/FolderMapTree.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t Outside = UINT32_MAX;

std::string_view nameIn(const std::string &path)
{
    return std::string_view(path).substr(path.find_last_of('/') + 1);
}

} // namespace

FolderMapSource folderMapSource(const ScanResult &result, const std::string &folder, std::string sizeKey)
{
    FolderMapSource source{folder, result.total, {}, std::move(sizeKey), result.cancelled};
    for (const ScanBar &bar : result.bars) {
        if (!looseFilesFolder(bar.stringData))
            source.subfolders.push_back({bar.stringData, bar.bytes, true});
    }
    if (!result.cancelled)
        return source;
    std::int64_t placed = result.looseTotal;
    bool anyFinished = false;
    for (const SubfolderSoFar &folder : result.soFar) {
        source.subfolders.push_back({folder.path, folder.bytes, folder.finished});
        placed += folder.bytes;
        anyFinished = anyFinished || folder.finished;
    }
    // A cut walk of the folder as a whole (hard links once) read more than its subfolders tell
    // of: that part lies nowhere the map could place it.
    if (anyFinished)
        source.total = placed;
    return source;
}

MapTree folderMapTree(const FolderCache &cache, const FolderMapSource &source)
{
    MapTree tree;
    const bool noneKnown = source.cancelled
                           && std::none_of(source.subfolders.begin(), source.subfolders.end(),
                                           [](const FolderMapChild &child) { return child.finished; });
    tree.nodes.push_back({source.folder, source.total, 0, 0, 0, noneKnown});
    if (noneKnown)
        return tree;

    // The folders found, parents before their children: the subfolders given, then those the
    // cache holds beneath them. A cache folder comes after the one above it, so one pass in
    // order finds all; place says where in found each is (Outside for none).
    struct Found {
        std::uint32_t parent; // in found, 0 for the folder on show
        std::string_view name;
        std::int64_t bytes;
        bool unknownBeneath;
    };
    std::vector<Found> found{{0, {}, source.total, false}};
    const std::size_t count = cache.folderCount();
    std::vector<std::uint32_t> place;
    const FolderCache::Node root = cache.nodeOf(withTrailingDelimiter(source.folder));
    if (root != FolderCache::None)
        place.assign(count, Outside);
    for (const FolderMapChild &subfolder : source.subfolders) {
        const std::string_view name = nameIn(subfolder.path);
        // What the cache holds beneath a subfolder a cancel cut is not all there is.
        if (root != FolderCache::None && subfolder.finished) {
            if (const FolderCache::Node node = cache.child(root, name); node != FolderCache::None)
                place[node] = static_cast<std::uint32_t>(found.size());
        }
        found.push_back({0, name, subfolder.bytes, !subfolder.finished});
    }
    for (FolderCache::Node node = root == FolderCache::None ? count : root + 1; node < count; ++node) {
        const FolderCache::Node parent = cache.parentOf(node);
        if (place[node] != Outside || parent == FolderCache::None || place[parent] == Outside)
            continue;
        const TDirweight *entry = cache.find(node, source.sizeKey);
        if (!entry)
            continue;
        place[node] = static_cast<std::uint32_t>(found.size());
        found.push_back({place[parent], cache.nameOf(node), entry->GetFilterSize(source.sizeKey), false});
    }

    // Each folder's children lie together, those of earlier folders first.
    std::vector<std::uint32_t> childCounts(found.size(), 0);
    for (std::size_t i = 1; i < found.size(); ++i)
        ++childCounts[found[i].parent];
    std::vector<std::uint32_t> firstChild(found.size());
    std::uint32_t next = 1;
    for (std::size_t i = 0; i < found.size(); ++i) {
        firstChild[i] = next;
        next += childCounts[i];
    }
    tree.nodes.resize(found.size());
    std::vector<std::uint32_t> at(found.size(), 0); // where each of found lies in the tree
    std::vector<std::uint32_t> filled(found.size(), 0);
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i > 0)
            at[i] = firstChild[found[i].parent] + filled[found[i].parent]++;
        MapNode &node = tree.nodes[at[i]];
        if (i > 0) {
            node.name = found[i].name;
            node.bytes = found[i].bytes;
            node.parent = at[found[i].parent];
            node.uncached = found[i].unknownBeneath;
        }
        node.firstChild = firstChild[i];
        node.childCount = childCounts[i];
    }
    return tree;
}

std::string pathOf(const MapTree &tree, std::uint32_t node)
{
    std::vector<const std::string *> names;
    for (; node != 0; node = tree.nodes[node].parent)
        names.push_back(&tree.nodes[node].name);
    std::string path = tree.nodes[0].name;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (path.empty() || path.back() != '/')
            path.push_back('/');
        path += **name;
    }
    return path;
}
