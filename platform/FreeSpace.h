#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct statvfs;

namespace platform {

// The space of a file system in bytes, as df counts it: used is what is taken, free what an
// ordinary user can still write (the blocks kept for root are neither).
struct DiskSpace {
    std::uint64_t size = 0;
    std::uint64_t used = 0;
    std::uint64_t free = 0;
};

struct SpaceAnswer {
    enum State { Answered, NotAnswering, Failed };
    State state = Failed;
    DiskSpace space;  // when Answered
    int error = 0;    // the errno when Failed
};

using StatvfsCall = int (*)(const char *path, struct statvfs *buffer);

// Asks the file system that holds path for its space on a thread of its own and waits at most
// limit for the answer: a network mount whose server is gone can hold the call for minutes, and
// it then answers NotAnswering. The thread goes on waiting for the system and ends when the call
// returns; while it waits, a new question about the same path waits for that same call instead
// of starting another. call stands in for statvfs in tests.
SpaceAnswer askDiskSpace(const std::string &path, std::chrono::milliseconds limit, StatvfsCall call = nullptr);

// The same for several file systems at once: all are asked together, so the wait is at most
// limit however many do not answer.
std::vector<SpaceAnswer> askDiskSpaces(const std::vector<std::string> &paths, std::chrono::milliseconds limit,
                                       StatvfsCall call = nullptr);

// The used share in whole percent, rounded up as df rounds it: of what is used and what is free,
// so that the blocks kept for root do not count as room. 0 for a file system without either.
int usedPercent(const DiskSpace &space);

} // namespace platform
