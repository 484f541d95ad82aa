#pragma once

#include "engine/Matcher.h"
#include "platform/DescriptorBudget.h"
#include "platform/DirReader.h"
#include "platform/FolderChain.h"

#include <cstdint>
#include <string>
#include <string_view>

// What one walk carries from folder to folder, passed along instead of kept in the engine so
// that walks never share it by accident. The threads of one walk share the descriptor budget;
// each needs its own chain and prepared filter (its matcher keeps scratch space).
struct WalkState {
    WalkState(std::string_view filterString, const PreparedFilter &preparedFilter, bool withLookups,
              platform::DescriptorBudget &budget)
        : filter(filterString), prepared(preparedFilter), lookups(withLookups), descriptors(budget)
    {
    }

    std::string_view filter;
    const PreparedFilter &prepared;
    bool lookups; // whether the cache may hold totals inside this walk
    platform::FolderChain chain;
    platform::DescriptorBudget &descriptors;
};

// The bytes a file of dir adds to the walk's total: its size if its name matches the filter.
inline std::int64_t matchingBytes(platform::DirReader &dir, const platform::DirEntry &entry, const WalkState &state)
{
    return state.prepared.matches(entry.name) ? dir.sizeOf(entry) : 0;
}

// Measures the folder whose key (ending in "/") begins a walk, with walk(reader, key, state)
// measuring its contents. A folder listed as one may have become a link since: it counts as the
// link then. A top that is its own ancestor counts nothing.
template <typename Walk>
std::int64_t walkFromTop(std::string &key, WalkState &state, Walk &&walk)
{
    platform::DirReader dir(key.c_str(), platform::DirReader::LastLink::NotFollowed);
    if (dir.replacedByNonFolder()) {
        const std::string link = key.substr(0, key.size() - 1);
        return state.prepared.matches(link.c_str() + link.rfind('/') + 1) ? platform::apparentSize(link.c_str()) : 0;
    }
    state.chain = dir.ancestors();
    if (state.chain.contains(dir.id()))
        return 0;
    state.chain.push(dir.id());
    return walk(dir, key, state);
}
