#include "engine/walk/ThreadCount.h"

#include "engine/walk/WorkerThreads.h"
#include "platform/CoreCount.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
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

// What one walking thread maps beyond its stack: its spare listing buffers, the one it lists
// with and what its walk allocates, with room to spare.
constexpr std::uint64_t WorkingBytes = 1536 * 1024;

} // namespace

int defaultThreadCount()
{
    const int cores = platform::usableCores();
    if (cores <= 1)
        return 1;
    return std::max(cores, std::min(PerCore * cores, Enough));
}

std::string defaultThreadCountText()
{
    return std::to_string(PerCore) + " per core the program may run on, at most " + std::to_string(Enough)
           + " (one per core beyond " + std::to_string(Enough) + " cores), and 1 on a single core";
}

int threadsWithinAddressSpace(int wanted, const platform::AddressSpace &space)
{
    if (!space.limited)
        return wanted;
    const std::uint64_t each = WorkerThreads::StackBytes + WorkingBytes;
    const std::uint64_t fit = space.room / 2 / each;
    return static_cast<int>(std::clamp<std::uint64_t>(fit, 1, static_cast<std::uint64_t>(std::max(wanted, 1))));
}
