#pragma once

#include <cstddef>
#include <string_view>

// Length in bytes of the well-formed UTF-8 sequence that starts text: 1 to 4, or 0 where none
// starts there (a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF,
// a lead byte C0, C1 or F5 to FF, or a sequence cut short).
std::size_t utf8SequenceLength(std::string_view text);

bool isWellFormedUtf8(std::string_view text);
