/*
 * Joins "?*." patterns for extension spellings, refusing the whole list if any spelling could not
 * match only itself.
 */
#include "engine/filters/TypeFilter.h"

namespace {

bool patternMatchesOnlyItself(const std::string &spelling)
{
    // The explicit length 7 puts the NUL into the set.
    return !spelling.empty() && spelling.find_first_of(std::string_view("*?;\r\n\0", 7)) == std::string::npos
           && static_cast<unsigned char>(spelling.back()) > ' ';
}

} // namespace

std::optional<std::string> typeFilterPatterns(const std::vector<std::string> &spellings)
{
    std::string patterns;
    for (const std::string &spelling : spellings) {
        if (!patternMatchesOnlyItself(spelling))
            return std::nullopt;
        patterns.append(patterns.empty() ? "" : ";").append("?*.").append(spelling);
    }
    // An empty list of spellings gives nothing, not an empty filter.
    if (patterns.empty())
        return std::nullopt;
    return patterns;
}
