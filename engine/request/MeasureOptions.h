#pragma once

#include <string>
#include <string_view>

// How folders are measured beyond the filter. The defaults sum the apparent size of every
// matching name, on whatever file system it lies, skipping nothing.
struct MeasureOptions {
    bool oneFileSystem = false; // folders on another device than the one holding the measured folder count 0
    std::string skip;           // folder-name patterns, ";"-separated, in the filter syntax; such folders are not opened
    bool diskUsage = false;     // allocated bytes (512-byte blocks) instead of apparent sizes
    bool linksOnce = false;     // a file with several names counts once beneath each folder

    bool operator==(const MeasureOptions &) const = default;

    bool isDefault() const;
    // Stable text, empty at the defaults: one line per option in effect, the skip patterns last.
    std::string keyText() const;
    // For people, in UTF-8: "one file system · skipping .git;node_modules · disk usage · hard
    // links once"; empty at the defaults.
    std::string description() const;
};

// The pieces of a skip pattern string trimmed as filter pieces are, empty ones dropped, joined
// by ";": strings that skip the same folders read the same.
std::string normalizedSkip(std::string_view patterns);

// What a total measured with filter under options is cached by: the filter string itself at the
// defaults, else the filter string, a NUL byte (which no filter string holds) and the options.
std::string sizeKey(std::string_view filter, const MeasureOptions &options);
