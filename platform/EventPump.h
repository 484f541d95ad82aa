#pragma once

#include <functional>

namespace platform {

// Called by long walks once per directory entry (listing and summing a folder included) so that
// a user interface stays alive. Outside a user interface no hook is installed and the call does
// nothing.
void pumpEvents();

// Installs the function that pumpEvents() runs on every call (an empty one removes it). The
// window installs a throttled event loop pass; tests install their own to act mid-walk.
void setPumpHook(std::function<void()> hook);

// Says, for the price of one coarse clock read, whether a few milliseconds (under 10, whatever
// the clock's tick) have passed since it last said so. Each thread that pumps keeps its own.
class PumpClock {
public:
    bool due();

private:
    long long m_last = 0;
};

// A hook that processes the pending Qt events whenever its PumpClock is due, so however long
// one entry takes, the window repaints and sees Cancel within one entry of 10 ms passing.
std::function<void()> throttledQtEventPump();

} // namespace platform
