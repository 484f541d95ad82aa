#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads that run handed tasks for as long as one walk lasts: started when made, as many of
// those asked for as the system lets start, and joined when destroyed, so that an idle process
// keeps none and may fork. Tasks go last in, first out, which keeps a walk depth first.
class WorkerThreads {
public:
    explicit WorkerThreads(int wanted);
    // Every group must have been waited for.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads &) = delete;
    WorkerThreads &operator=(const WorkerThreads &) = delete;

    int started() const { return static_cast<int>(m_threads.size()); }

    // Tasks that one thread hands to the workers and then waits for. A task must not throw.
    class Group {
    public:
        explicit Group(WorkerThreads &threads) : m_threads(threads) {}
        Group(const Group &) = delete;
        Group &operator=(const Group &) = delete;

        void run(std::function<void()> task);
        // On a worker: runs handed tasks of any group until this group's have all ended.
        void wait();
        // On a thread that has other work: sleeps at most slice; true once every task has ended.
        bool waitFor(std::chrono::milliseconds slice);

    private:
        WorkerThreads &m_threads;
        std::size_t m_pending = 0; // guarded by the workers' lock
    };

private:
    struct Task {
        std::function<void()> run;
        std::size_t *pending; // of its group
    };

    void work();
    // Runs the last task handed; lock is held on entry and on return.
    void runOne(std::unique_lock<std::mutex> &lock);

    std::mutex m_lock;
    std::condition_variable m_work;  // for the workers: a task was handed, a group ended, or stop
    std::condition_variable m_ended; // for a thread that has other work: a group ended
    std::vector<Task> m_tasks;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
