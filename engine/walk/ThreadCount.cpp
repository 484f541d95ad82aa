#include "engine/walk/ThreadCount.h"

#include <tbb/info.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>

int ParseThreadCount(std::string_view text)
{
    constexpr int Most = 1024;
    int threads = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || threads < 1 || threads > Most)
        throw std::invalid_argument("--jobs needs a whole number from 1 to " + std::to_string(Most) + ", not \""
                                    + std::string(text) + "\"");
    return threads;
}

namespace {

// On a cold disk the walk waits on reads, and a few threads per core keep more of them in
// flight; a warm walk barely pays for the extra threads, and past Enough a cold one gains
// nothing more. A single core walks on the calling thread: extra threads only take turns there.
constexpr int PerCore = 4;
constexpr int Enough = 16;

} // namespace

int defaultThreadCount()
{
    // The cores this process may run on (its affinity mask and CPU quota).
    const int cores = tbb::info::default_concurrency();
    if (cores <= 1)
        return 1;
    return std::max(cores, std::min(PerCore * cores, Enough));
}

std::string defaultThreadCountText()
{
    return std::to_string(PerCore) + " per core the program may run on, at most " + std::to_string(Enough)
           + " (one per core beyond " + std::to_string(Enough) + " cores), and 1 on a single core";
}
