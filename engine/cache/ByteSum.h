#pragma once

#include <cstdint>
#include <limits>

// Adds two byte counts (never negative), stopping at the largest 64-bit value instead of
// wrapping: sparse files can claim sizes whose sum no 64-bit number holds.
inline std::int64_t addBytes(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
}
