#pragma once

#include "engine/Matcher.h"
#include "platform/DescriptorBudget.h"
#include "platform/FolderChain.h"

#include <string_view>

// What one walk carries from folder to folder, passed along instead of kept in the engine so
// that walks (or the threads of one walk) never share it by accident.
struct WalkState {
    WalkState(std::string_view filterString, bool withLookups) : filter(filterString), prepared(filterString), lookups(withLookups) {}

    std::string_view filter;
    PreparedFilter prepared;
    bool lookups; // whether the cache may hold totals inside this walk
    platform::FolderChain chain;
    platform::DescriptorBudget descriptors;
};
