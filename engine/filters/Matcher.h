#pragma once

#include <string>
#include <string_view>
#include <vector>

// Wildcard matching of file names: "*" matches any run of characters, "?" exactly one
// character (one UTF-8 code point; a byte outside valid UTF-8 counts as one), every other
// character itself, byte for byte. One trailing "*" also matches an empty rest of the name,
// two trailing ones do not. Names and patterns of any length are matched in full.

// Appends the pieces of text between separators: n separators give n + 1 pieces.
void split(std::string_view text, std::string_view separator, std::vector<std::string> &list);

bool MatchStrings(std::string_view name, std::string_view pattern);

// A filter string ("*.jpg; *.png") split and trimmed once, for testing many names against it.
// Matches exactly what FileMatchesFilter() does for the same string, without allocating once a
// thread has matched its first name. Threads may share one.
class PreparedFilter {
public:
    explicit PreparedFilter(std::string_view filter);
    // name is NUL-terminated; its length is taken only where a piece needs it.
    bool matches(const char *name) const;

private:
    enum class Kind { Everything, Nothing, Exact, AsciiSuffix, General };
    struct Piece {
        Kind kind;
        std::string text; // the literal for Exact and AsciiSuffix, the pattern for General
    };
    std::vector<Piece> m_pieces;
    std::size_t m_scratchBytes = 0; // what the general matcher needs for the longest piece
};

// One pattern against one name, in time proportional to the product of their lengths. states
// must hold 2 * (pattern.size() + 1) bytes of scratch.
bool matchPattern(std::string_view name, std::string_view pattern, unsigned char *states);

// Removes from both ends every character whose code is 32 or less.
std::string_view trimControlAndBlank(std::string_view text);
