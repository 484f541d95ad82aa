#pragma once

#include <optional>
#include <string>
#include <vector>

// The patterns of a filter that takes exactly the files whose last extension is spelled as one
// of spellings, letter case counting: "?*.jpg;?*.JPG". The "?" keeps out a name that is only a
// dot and the extension (".jpg"), a file without one. Nothing when a spelling cannot be written
// as a pattern that matches it alone: one holding a wildcard, the separator ";", a line break or
// a NUL, or ending in a blank, which the filter's trimming would drop.
std::optional<std::string> typeFilterPatterns(const std::vector<std::string> &spellings);
