/*
 * Keeps one folder's cached sizes, one per filter string, as a short vector searched linearly in
 * the order first stored. Every accessor goes through find, which checks pointer and length before
 * comparing text. Setting a size overwrites a match in place or appends a new one. Removing a
 * filter erases only its own slot.
 */
#include "engine/cache/TDirweight.h"

#include "engine/cache/HeapBytes.h"
#include "platform/LastFunctionName.h"

#include <algorithm>

TDirweight::TDirweight(std::string_view filter, std::int64_t bytes, Unreadable unreadable)
{
    FSizes.push_back({filter, bytes, std::move(unreadable)});
}

TDirweight::Sizes::const_iterator TDirweight::find(std::string_view filter) const
{
    // The cache asks with the very string it stored, so the text is compared only when not.
    return std::find_if(FSizes.begin(), FSizes.end(), [&](const Size &s) {
        // The same pointer and length mean the same bytes, so the text comparison is skipped; an
        // equal string held elsewhere still matches through the fallback.
        return (s.filter.data() == filter.data() && s.filter.size() == filter.size()) || s.filter == filter;
    });
}

bool TDirweight::FilterHasSizeInfo(std::string_view filter) const
{
    LastFunctionName = "FilterHasSizeInfo";
    return find(filter) != FSizes.end();
}

std::int64_t TDirweight::GetFilterSize(std::string_view filter) const
{
    LastFunctionName = "GetFilterSize";
    const auto it = find(filter);
    return it == FSizes.end() ? 0 : it->bytes;
}

const Unreadable &TDirweight::unreadable(std::string_view filter) const
{
    // A function-level static outlives every call, so a reference to it can be returned when no
    // size exists.
    static const Unreadable none;
    const auto it = find(filter);
    return it == FSizes.end() ? none : it->unreadable;
}

void TDirweight::SetFilterSize(std::string_view filter, std::int64_t bytes, Unreadable unreadable)
{
    LastFunctionName = "SetFilterSize";
    const auto it = find(filter);
    if (it == FSizes.end()) {
        FSizes.push_back({filter, bytes, std::move(unreadable)});
        return;
    }
    // find yields a const_iterator; its offset from cbegin indexes the mutable slot, so the stored
    // filter view stays and only bytes and record change.
    Size &size = FSizes[static_cast<std::size_t>(it - FSizes.cbegin())];
    size.bytes = bytes;
    size.unreadable = std::move(unreadable);
}

void TDirweight::RemoveSizeInfo(std::string_view filter)
{
    LastFunctionName = "RemoveSizeInfo";
    const auto it = find(filter);
    if (it != FSizes.end())
        FSizes.erase(it);
}

std::size_t TDirweight::bytesHeld() const
{
    // Whole capacity counts, not just size; filter strings are left out because the entry only
    // views them.
    std::size_t bytes = FSizes.capacity() * sizeof(Size);
    for (const Size &size : FSizes) {
        bytes += size.unreadable.first.capacity() * sizeof(Unreadable::Place);
        for (const Unreadable::Place &place : size.unreadable.first)
            bytes += heapBytes(place.path);
    }
    return bytes;
}
