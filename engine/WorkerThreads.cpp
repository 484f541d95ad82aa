#include "engine/WorkerThreads.h"

#include <system_error>

WorkerThreads::WorkerThreads(int wanted)
{
    m_threads.reserve(static_cast<std::size_t>(wanted));
    try {
        while (started() < wanted)
            m_threads.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        // A limit on processes refused the rest; the walk goes on with those started.
    }
}

WorkerThreads::~WorkerThreads()
{
    {
        const std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void WorkerThreads::work()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty())
            return;
        runOne(lock);
    }
}

void WorkerThreads::runOne(std::unique_lock<std::mutex> &lock)
{
    Task task = std::move(m_tasks.back());
    m_tasks.pop_back();
    lock.unlock();
    task.run();
    task.run = nullptr; // what it holds goes before the group hears it ended
    lock.lock();
    if (--*task.pending == 0) {
        m_work.notify_all();
        m_ended.notify_all();
    }
}

void WorkerThreads::Group::run(std::function<void()> task)
{
    {
        const std::lock_guard lock(m_threads.m_lock);
        ++m_pending;
        m_threads.m_tasks.push_back({std::move(task), &m_pending});
    }
    m_threads.m_work.notify_one();
}

void WorkerThreads::Group::wait()
{
    std::unique_lock lock(m_threads.m_lock);
    while (m_pending > 0) {
        if (m_threads.m_tasks.empty())
            m_threads.m_work.wait(lock);
        else
            m_threads.runOne(lock);
    }
    // The wake-up that ended the wait may have been meant for a task still waiting.
    if (!m_threads.m_tasks.empty())
        m_threads.m_work.notify_one();
}

bool WorkerThreads::Group::waitFor(std::chrono::milliseconds slice)
{
    std::unique_lock lock(m_threads.m_lock);
    return m_threads.m_ended.wait_for(lock, slice, [this] { return m_pending == 0; });
}
