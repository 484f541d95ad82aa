#include "platform/EventPump.h"

#include <QCoreApplication>

#include <ctime>

namespace platform {

namespace {

std::function<void()> &hook()
{
    static std::function<void()> h;
    return h;
}

long long coarseMillis()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

void PumpEvents()
{
    if (hook())
        hook()();
}

void SetPumpHook(std::function<void()> h)
{
    hook() = std::move(h);
}

std::function<void()> ThrottledQtEventPump()
{
    // processEvents() costs a system call even when nothing waits; a coarse clock read does not,
    // and reading it on every 32nd entry only keeps even that off the walk's hot path.
    constexpr long long IntervalMs = 8;
    return [last = 0LL, calls = 0u]() mutable {
        if (++calls % 32 != 0)
            return;
        const long long now = coarseMillis();
        if (now - last >= IntervalMs) {
            last = now;
            QCoreApplication::processEvents();
        }
    };
}

} // namespace platform
