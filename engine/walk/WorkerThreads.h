#pragma once

#include <functional>
#include <thread>
#include <vector>

// Threads that run one body for as long as one walk lasts: started when made, as many of those
// asked for as the system lets start, and joined when destroyed, so that an idle process keeps
// none and may fork. Each runs body with its own number, from 0, a slot it alone writes.
class WorkerThreads {
public:
    WorkerThreads(int wanted, const std::function<void(int worker)> &body);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads &) = delete;
    WorkerThreads &operator=(const WorkerThreads &) = delete;

    int started() const { return static_cast<int>(m_threads.size()); }

private:
    std::vector<std::thread> m_threads;
};
