#pragma once

#include "engine/TDirweight.h"
#include "engine/Unreadable.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

// Sizes measured so far, keyed by folder path ending in "/" and by filter string. Hashed, so the
// lookup per folder stays constant time however large it grows. The engine alone writes it.
class FolderCache {
public:
    using Entries = std::unordered_map<std::string, TDirweight>;

    // The entry of key when it holds a size for filter.
    const TDirweight *find(const std::string &key, std::string_view filter) const;
    void add(std::string key, std::string_view filter, std::int64_t bytes, Unreadable unreadable);
    void clear(std::string_view filter);
    void clear();

    // A walk from key began, for filter: its totals may lie below it from now on.
    void noteWalkRoot(const std::string &key, std::string_view filter);
    // Whether a total for filter may lie at or below key; a walk that finds none needs no lookups.
    bool mayHoldTotalsWithin(const std::string &key, std::string_view filter) const;

    const Entries &entries() const { return m_entries; }

private:
    Entries m_entries;
    // Where walks began, per filter string. Every total lies below one of them.
    std::unordered_map<std::string, std::set<std::string>> m_walkRoots;
};

// The path with exactly one trailing "/" (a root "/" stays as it is): the form of a cache key.
std::string withTrailingDelimiter(const std::string &path);
