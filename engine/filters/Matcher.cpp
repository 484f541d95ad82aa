#include "engine/filters/Matcher.h"

#include "engine/filters/Utf8.h"
#include "platform/LastFunctionName.h"

#include <algorithm>

namespace {

// Length in bytes of the character at the start of s: a well-formed UTF-8 sequence, or else a
// single byte.
std::size_t charLength(std::string_view s)
{
    return std::max<std::size_t>(1, utf8SequenceLength(s));
}

bool isAsciiLiteral(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '*' && c != '?';
    });
}

bool hasWildcard(std::string_view s)
{
    return s.find_first_of("*?") != std::string_view::npos;
}

} // namespace

std::string_view trimControlAndBlank(std::string_view text)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

void split(std::string_view text, std::string_view separator, std::vector<std::string> &list)
{
    LastFunctionName = "split";
    for (;;) {
        const std::size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
        if (at == std::string_view::npos) {
            list.emplace_back(text);
            return;
        }
        list.emplace_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
}

bool MatchStrings(std::string_view name, std::string_view pattern)
{
    LastFunctionName = "MatchStrings";
    std::vector<unsigned char> states(2 * (pattern.size() + 1));
    return matchPattern(name, pattern, states.data());
}

namespace {

// The general matcher's scratch space, one per thread, so that threads can share one prepared
// filter; it grows to the longest pattern met and then allocates no more.
unsigned char *scratch(std::size_t bytes)
{
    thread_local std::vector<unsigned char> states;
    if (states.size() < bytes)
        states.resize(bytes);
    return states.data();
}

} // namespace

PreparedFilter::PreparedFilter(std::string_view filter)
{
    std::vector<std::string> pieces;
    split(filter, ";", pieces);
    std::size_t longest = 0;
    for (const std::string &raw : pieces) {
        const std::string_view p = trimControlAndBlank(raw);
        if (p.empty())
            m_pieces.push_back({Kind::Nothing, {}});
        else if (p == "*")
            m_pieces.push_back({Kind::Everything, {}});
        else if (!hasWildcard(p))
            m_pieces.push_back({Kind::Exact, std::string(p)});
        else if (p.front() == '*' && isAsciiLiteral(p.substr(1)))
            m_pieces.push_back({Kind::AsciiSuffix, std::string(p.substr(1))});
        else
            m_pieces.push_back({Kind::General, std::string(p)});
        longest = std::max(longest, p.size());
    }
    m_scratchBytes = 2 * (longest + 1);
}

bool PreparedFilter::matches(const char *nameText) const
{
    LastFunctionName = "FileMatchesFilter";
    if (m_pieces.front().kind == Kind::Everything)
        return true;
    const std::string_view name(nameText);
    for (const Piece &piece : m_pieces) {
        switch (piece.kind) {
        case Kind::Everything:
            return true;
        case Kind::Nothing:
            break;
        case Kind::Exact:
            if (name == piece.text)
                return true;
            break;
        case Kind::AsciiSuffix:
            if (name.size() >= piece.text.size() && name.ends_with(piece.text))
                return true;
            break;
        case Kind::General:
            if (matchPattern(name, piece.text, scratch(m_scratchBytes)))
                return true;
            break;
        }
    }
    return false;
}

// Runs the pattern as a set of positions over the name, one character at a time, so the time is
// the product of the two lengths and nothing recurses. A "*" may step past itself only while
// name characters remain, and a position whose rest is exactly "*" accepts at once.
bool matchPattern(std::string_view name, std::string_view pattern, unsigned char *states)
{
    if (pattern.empty())
        return name.empty();
    const std::size_t m = pattern.size();
    unsigned char *cur = states;
    unsigned char *nxt = cur + m + 1;
    std::fill(cur, cur + m + 1, 0);
    cur[0] = 1;
    const bool lastIsStar = pattern.back() == '*';
    std::size_t i = 0;
    for (;;) {
        const bool nameLeft = i < name.size();
        // Closure over "*": trying it as matching nothing.
        for (std::size_t j = 0; j < m; ++j) {
            if (!cur[j])
                continue;
            if (lastIsStar && j == m - 1)
                return true;
            if (nameLeft && pattern[j] == '*')
                cur[j + 1] = 1;
        }
        if (!nameLeft)
            return cur[m] != 0;
        const std::size_t len = charLength(name.substr(i));
        const std::string_view ch = name.substr(i, len);
        std::fill(nxt, nxt + m + 1, 0);
        bool any = false;
        for (std::size_t j = 0; j < m; ++j) {
            if (!cur[j])
                continue;
            const char c = pattern[j];
            if (c == '*') {
                nxt[j] = 1;
                any = true;
            } else if (c == '?') {
                nxt[j + 1] = 1;
                any = true;
            } else {
                const std::size_t plen = charLength(pattern.substr(j));
                if (pattern.substr(j, plen) == ch) {
                    nxt[j + plen] = 1;
                    any = true;
                }
            }
        }
        if (!any)
            return false;
        std::swap(cur, nxt);
        i += len;
    }
}
