/*
 * Tells how much address space the soft RLIMIT_AS leaves beyond the process's mapped size, read as
 * pages from /proc/self/statm, and caps malloc's arenas, at least 1.
 */
#include "platform/AddressSpace.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace platform {

namespace {

// The bytes mapped now; 0 when it cannot tell.
std::uint64_t mappedBytes()
{
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

AddressSpace addressSpace()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return {};
    const std::uint64_t mapped = mappedBytes();
    // Mapped past the limit gives room 0 rather than an unsigned wrap.
    return {true, limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0};
}

void limitMallocArenas(int arenas)
{
    mallopt(M_ARENA_MAX, arenas < 1 ? 1 : arenas);
}

} // namespace platform
