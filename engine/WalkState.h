#pragma once

#include "engine/Matcher.h"
#include "platform/DescriptorBudget.h"
#include "platform/FolderChain.h"

#include <string_view>

// What one walk carries from folder to folder, passed along instead of kept in the engine so
// that walks never share it by accident. Only the descriptor budget may be shared (by the
// threads of one walk); each thread needs its own chain and prepared filter.
struct WalkState {
    WalkState(std::string_view filterString, bool withLookups, platform::DescriptorBudget &budget)
        : filter(filterString), prepared(filterString), lookups(withLookups), descriptors(budget)
    {
    }

    std::string_view filter;
    PreparedFilter prepared;
    bool lookups; // whether the cache may hold totals inside this walk
    platform::FolderChain chain;
    platform::DescriptorBudget &descriptors;
};
