#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The cached sizes of one folder, one per filter string, in the order first stored. Filter
// strings compare byte for byte: '*.jpg' and '*.JPG' count different files.
class TDirweight {
public:
    TDirweight(std::string_view filter, std::int64_t bytes);

    bool FilterHasSizeInfo(std::string_view filter) const;
    std::int64_t GetFilterSize(std::string_view filter) const;
    void SetFilterSize(std::string_view filter, std::int64_t bytes);
    void RemoveSizeInfo(std::string_view filter);

    std::size_t sizeInfoCount() const { return FSizes.size(); }

private:
    using Sizes = std::vector<std::pair<std::string, std::int64_t>>;
    Sizes::const_iterator find(std::string_view filter) const;

    Sizes FSizes;
};
