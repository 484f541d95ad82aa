#pragma once

#include <functional>

namespace platform {

// Called by long walks once per directory entry so that a user interface stays alive. Outside a
// user interface no hook is installed and the call does nothing.
void PumpEvents();

// Installs the function that PumpEvents() runs on every call (an empty one removes it). The
// window installs a throttled event loop pass; tests install their own to act mid-walk.
void SetPumpHook(std::function<void()> hook);

// A hook that processes the pending Qt events, at most once every few milliseconds.
std::function<void()> ThrottledQtEventPump();

} // namespace platform
