#include "engine/walk/WorkerThreads.h"

#include <system_error>

WorkerThreads::WorkerThreads(int wanted, const std::function<void(int worker)> &body)
{
    try {
        while (started() < wanted)
            m_threads.emplace_back(StackBytes, [body, worker = started()] { body(worker); });
    } catch (const std::system_error &) {
        // A limit on processes refused the rest; the walk goes on with those started.
    }
}
