/*
 * Holds one folder's sizes per filter string in a small vector, searched linearly with an exact
 * byte comparison.
 */
#include "engine/TDirweight.h"

#include "platform/LastFunctionName.h"

#include <algorithm>

TDirweight::TDirweight(std::string_view filter, std::int64_t bytes)
{
    FSizes.emplace_back(filter, bytes);
}

TDirweight::Sizes::const_iterator TDirweight::find(std::string_view filter) const
{
    return std::find_if(FSizes.begin(), FSizes.end(), [&](const auto &s) { return s.first == filter; });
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
    // A missing filter reads as 0, the same as a real zero; FilterHasSizeInfo tells the two apart.
    return it == FSizes.end() ? 0 : it->second;
}

void TDirweight::SetFilterSize(std::string_view filter, std::int64_t bytes)
{
    LastFunctionName = "SetFilterSize";
    const auto it = find(filter);
    if (it == FSizes.end())
        FSizes.emplace_back(filter, bytes);
    else
        FSizes[static_cast<std::size_t>(it - FSizes.cbegin())].second = bytes;
}

void TDirweight::RemoveSizeInfo(std::string_view filter)
{
    LastFunctionName = "RemoveSizeInfo";
    const auto it = find(filter);
    // Removing a filter that is not stored does nothing.
    if (it != FSizes.end())
        FSizes.erase(it);
}
