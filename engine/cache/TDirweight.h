#pragma once

#include "engine/cache/Unreadable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The cached sizes of one folder, one per filter string, in the order first stored, each with
// the record of what could not be read beneath it. Filter strings compare byte for byte: '*.jpg'
// and '*.JPG' count different files. An entry refers to its filter strings and keeps no copy:
// whoever stores sizes in it keeps the strings as long as it lives (the cache keeps each once),
// so a long list of patterns costs once, not once per folder.
class TDirweight {
public:
    TDirweight(std::string_view filter, std::int64_t bytes, Unreadable unreadable = {});

    bool FilterHasSizeInfo(std::string_view filter) const;
    std::int64_t GetFilterSize(std::string_view filter) const;
    void SetFilterSize(std::string_view filter, std::int64_t bytes, Unreadable unreadable = {});
    void RemoveSizeInfo(std::string_view filter);
    // What could not be read beneath the folder when its size for filter was measured; an empty
    // record when there is no size for filter.
    const Unreadable &unreadable(std::string_view filter) const;

    std::size_t sizeInfoCount() const { return FSizes.size(); }
    // The bytes it holds besides itself.
    std::size_t bytesHeld() const;

private:
    struct Size {
        std::string_view filter;
        std::int64_t bytes;
        Unreadable unreadable;
    };
    using Sizes = std::vector<Size>;
    Sizes::const_iterator find(std::string_view filter) const;

    Sizes FSizes;
};
