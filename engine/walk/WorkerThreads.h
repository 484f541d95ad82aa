#pragma once

#include "platform/ThreadWithStack.h"

#include <cstddef>
#include <deque>
#include <functional>

// Threads that run one body for as long as one walk lasts: started when made, as many of those
// asked for as the system lets start, and joined when destroyed, so that an idle process keeps
// none and may fork. Each runs body with its own number, from 0, a slot it alone writes.
class WorkerThreads {
public:
    // The stack of each: the walk keeps its depth on the heap and calls nothing deep, and under an
    // address-space limit the default of several MiB a thread would crowd out the walk itself.
    static constexpr std::size_t StackBytes = 512 * 1024;

    WorkerThreads(int wanted, const std::function<void(int worker)> &body);
    WorkerThreads(const WorkerThreads &) = delete;
    WorkerThreads &operator=(const WorkerThreads &) = delete;

    int started() const { return static_cast<int>(m_threads.size()); }

private:
    std::deque<platform::ThreadWithStack> m_threads;
};
