#pragma once

namespace platform {

// From now on handler runs on SIGTERM and SIGHUP instead of their ending the process, and the
// system calls they cut short go on. One that was ignored at start (nohup) stays ignored.
void handleTerminationSignals(void (*handler)(int));

// From now on SIGTERM and SIGHUP no longer end the process at once: the handler only writes the
// signal's number to a pipe (nothing else is safe in a handler), whose read end is returned for
// the event loop to watch. One that was ignored at start (nohup) stays ignored. Throws
// std::runtime_error when the pipe cannot be made.
int catchTerminationSignals();

// The signal waiting in the pipe, or 0 when none is.
int takeTerminationSignal();

// Ends the process as the signal would have ended it, with its default action restored.
[[noreturn]] void endBySignal(int signal);

} // namespace platform
