#pragma once

namespace platform {

// How many of wanted threads the process may start now, at most wanted: a limit on processes
// (RLIMIT_NPROC, a container's pids limit) refuses the rest. Each one it starts waits until all
// are started, then ends, so that the count holds for threads started right after.
int startableThreads(int wanted);

} // namespace platform
