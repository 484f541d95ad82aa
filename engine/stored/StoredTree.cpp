/*
 * Finds folders in a finished StoredTree, either by parent and name through the subfolder map or
 * by absolute path, walking down from the root one name at a time.
 */
#include "engine/stored/StoredTree.h"

#include <functional>

std::size_t StoredTree::ChildHash::operator()(const ChildKey &key) const
{
    // Multiplying the parent by a large constant spreads one name held in different folders over
    // different buckets.
    return std::hash<std::string_view>()(key.name) ^ (static_cast<std::size_t>(key.parent) * 0x9E3779B97F4A7C15ull);
}

StoredTree::Item StoredTree::subfolder(Item folder, std::string_view name) const
{
    const auto found = m_subfolders.find({folder, name});
    return found == m_subfolders.end() ? None : found->second;
}

StoredTree::Item StoredTree::folderAt(std::string_view path) const
{
    // Trailing slashes go, but a lone "/" stays so it can still match a root of "/".
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::string_view root = m_rootPath;
    if (!path.starts_with(root))
        return None;
    std::string_view rest = path.substr(root.size());
    // The match must end at a slash: with root "/srv/data", "/srv/database" leaves "base" and is
    // refused. A root of "/" already ends in one.
    if (!rest.empty() && rest.front() != '/' && root != "/")
        return None;
    Item item = this->root();
    // Each pass drops one leading "/" and looks up the next name, so "/x/y" under root "/srv" goes
    // from "/x/y" to "x", then "/y" to "y"; an unknown name gives None and ends the loop.
    while (item != None && !rest.empty()) {
        if (rest.front() == '/')
            rest.remove_prefix(1);
        const std::size_t end = rest.find('/');
        item = subfolder(item, rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    return item;
}

const char *StoredTree::leftOutAs(Item item) const
{
    switch (m_items[item].excluded) {
    case Excluded::Pattern: return "skipped";
    case Excluded::OtherFileSystem: return "other file system";
    default: return nullptr;
    }
}

