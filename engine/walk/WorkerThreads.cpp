#include "engine/walk/WorkerThreads.h"

#include <system_error>

WorkerThreads::WorkerThreads(int wanted, const std::function<void(int worker)> &body)
{
    m_threads.reserve(static_cast<std::size_t>(wanted));
    try {
        while (started() < wanted)
            m_threads.emplace_back(body, started());
    } catch (const std::system_error &) {
        // A limit on processes refused the rest; the walk goes on with those started.
    }
}

WorkerThreads::~WorkerThreads()
{
    for (std::thread &thread : m_threads)
        thread.join();
}
