/*
 * Walks the text one UTF-8 sequence at a time. A well-formed sequence that is not a control is
 * copied whole and a backslash is doubled. Every byte of a control, and a byte that starts no
 * well-formed sequence, becomes \x and two lowercase hexadecimal digits.
 */
#include "cli/TerminalText.h"

#include "engine/filters/Utf8.h"

namespace {

void appendHexEscape(std::string &out, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0xF]);
}

} // namespace

std::string escapedForTerminal(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        // A length of 0 means no well-formed sequence starts here. Only that one byte is escaped,
        // and the walk goes on at the next byte.
        const std::size_t length = utf8SequenceLength(text);
        const auto lead = static_cast<unsigned char>(text[0]);
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        const bool control = length == 0 || lead < 0x20 || lead == 0x7F
                             || (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0);
        const std::size_t taken = length == 0 ? 1 : length;
        if (control) {
            for (std::size_t k = 0; k < taken; ++k)
                appendHexEscape(out, static_cast<unsigned char>(text[k]));
        } else if (lead == '\\') {
            out += "\\\\";
        } else {
            out.append(text.substr(0, taken));
        }
        text.remove_prefix(taken);
    }
    return out;
}
