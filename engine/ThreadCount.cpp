/*
 * Parses the thread count given to --jobs and supplies TBB's default concurrency when none is
 * given.
 */
#include "engine/ThreadCount.h"

#include <tbb/info.h>

#include <charconv>
#include <stdexcept>
#include <string>

int ParseThreadCount(std::string_view text)
{
    constexpr int Most = 1024;
    int threads = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
    // Rejects empty text, trailing characters such as "4x", and values outside 1..1024, so "0",
    // "-3" and "1025" all throw.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || threads < 1 || threads > Most)
        throw std::invalid_argument("--jobs needs a whole number from 1 to " + std::to_string(Most) + ", not \""
                                    + std::string(text) + "\"");
    return threads;
}

int defaultThreadCount()
{
    return tbb::info::default_concurrency();
}
