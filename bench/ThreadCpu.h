#pragma once

#include <cstdint>
#include <ctime>

// The CPU time the calling thread has used, in nanoseconds: on a loaded machine wall time is
// mostly time the thread waited for a core.
inline std::int64_t threadCpuNanos()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
