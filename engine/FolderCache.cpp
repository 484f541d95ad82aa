/*
 * Holds sizes per folder key and filter string, and the folders each filter's walks began from. A
 * walk asks mayHoldTotalsWithin before it starts so that it can skip a lookup per folder when no
 * total can lie beneath it.
 */
#include "engine/FolderCache.h"

#include "platform/LastFunctionName.h"

namespace {

// Room for a walk of a good-sized tree before the first rehash, for a few hundred KiB.
constexpr std::size_t InitialBuckets = 1 << 15;

} // namespace

const TDirweight *FolderCache::find(const std::string &key, std::string_view filter) const
{
    const auto it = m_entries.find(key);
    // A key that is present but has no size for this filter counts as not cached.
    if (it != m_entries.end() && it->second.FilterHasSizeInfo(filter))
        return &it->second;
    return nullptr;
}

void FolderCache::add(std::string key, std::string_view filter, std::int64_t bytes, Unreadable unreadable)
{
    LastFunctionName = "AddToFolderCache";
    // The table is reserved on the first add, and again after a full clear.
    if (m_entries.empty())
        m_entries.reserve(InitialBuckets);
    const auto it = m_entries.find(key);
    // A known key gets this filter's size set, and its sizes for other filters stay.
    if (it == m_entries.end())
        m_entries.try_emplace(std::move(key), filter, bytes, std::move(unreadable));
    else
        it->second.SetFilterSize(filter, bytes, std::move(unreadable));
}

void FolderCache::clear(std::string_view filter)
{
    // Entries stay even when this filter's size was their only one.
    for (auto &[key, entry] : m_entries)
        entry.RemoveSizeInfo(filter);
    m_walkRoots.erase(std::string(filter));
}

void FolderCache::clear()
{
    m_entries.clear();
    m_walkRoots.clear();
}

void FolderCache::noteWalkRoot(const std::string &key, std::string_view filter)
{
    m_walkRoots[std::string(filter)].insert(key);
}

bool FolderCache::mayHoldTotalsWithin(const std::string &key, std::string_view filter) const
{
    const auto roots = m_walkRoots.find(std::string(filter));
    if (roots == m_walkRoots.end())
        return false;
    // A root at or below key sorts at or just after it: for "/a/" with the root "/a/b/",
    // lower_bound finds "/a/b/", which starts with "/a/".
    const auto below = roots->second.lower_bound(key);
    if (below != roots->second.end() && below->starts_with(key))
        return true;
    // Otherwise a root above key is looked for: for "/a/b/" the prefixes "/" and "/a/", each
    // ending in "/".
    for (std::size_t end = 1; end < key.size(); ++end) {
        if (key[end - 1] == '/' && roots->second.count(key.substr(0, end)))
            return true;
    }
    return false;
}

std::string withTrailingDelimiter(const std::string &path)
{
    std::string result = path;
    // Repeated trailing slashes collapse: "/a//" gives "/a/", "//" gives "/", "/a" gains one, ""
    // gives "/".
    while (result.size() > 1 && result.back() == '/' && result[result.size() - 2] == '/')
        result.pop_back();
    if (result.empty() || result.back() != '/')
        result.push_back('/');
    return result;
}
