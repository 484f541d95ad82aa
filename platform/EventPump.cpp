#include "platform/EventPump.h"

#include <QCoreApplication>

#include <algorithm>
#include <ctime>

namespace platform {

namespace {

std::function<void()> &hook()
{
    static std::function<void()> h;
    return h;
}

long long coarseMicros()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

long long coarseResolutionMicros()
{
    timespec ts;
    clock_getres(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

} // namespace

void pumpEvents()
{
    if (hook())
        hook()();
}

void setPumpHook(std::function<void()> h)
{
    hook() = std::move(h);
}

bool PumpClock::due()
{
    // The coarse clock costs no system call but may lag by one tick; waiting 10 ms less a tick
    // keeps the gap between two pumps under 10 ms.
    static const long long interval = std::max(1000LL, 10000 - coarseResolutionMicros());
    const long long now = coarseMicros();
    if (now - m_last < interval)
        return false;
    m_last = now;
    return true;
}

std::function<void()> throttledQtEventPump()
{
    return [clock = PumpClock()]() mutable {
        if (clock.due())
            QCoreApplication::processEvents();
    };
}

} // namespace platform
