#pragma once

#include <string>

// The bytes a string holds on the heap besides itself: none while it fits in its own storage.
inline std::size_t heapBytes(const std::string &text)
{
    const auto *inside = reinterpret_cast<const char *>(&text);
    const bool ownStorage = text.data() >= inside && text.data() < inside + sizeof(text);
    return ownStorage ? 0 : text.capacity() + 1;
}
