/*
 * Counts how many threads can be started by really starting them. Each waits at a shared gate, so
 * all are alive together while the count grows. Then the gate opens and every one is joined before
 * the count is returned.
 */
#include "platform/ThreadProbe.h"

#include <pthread.h>

#include <climits>
#include <vector>

namespace platform {

namespace {

struct Gate {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t opened = PTHREAD_COND_INITIALIZER;
    bool open = false;
};

void *waitAtGate(void *argument)
{
    auto *gate = static_cast<Gate *>(argument);
    pthread_mutex_lock(&gate->lock);
    while (!gate->open)
        pthread_cond_wait(&gate->opened, &gate->lock);
    pthread_mutex_unlock(&gate->lock);
    return nullptr;
}

} // namespace

int startableThreads(int wanted)
{
    // pthread directly: std::thread throws where a refusal is the answer sought.
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return 0;
    // The smallest stack keeps each probe thread's memory cost low.
    pthread_attr_setstacksize(&attributes, PTHREAD_STACK_MIN);
    Gate gate;
    std::vector<pthread_t> started;
    started.reserve(static_cast<std::size_t>(wanted));
    for (int i = 0; i < wanted; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, &attributes, waitAtGate, &gate) != 0)
            break;
        started.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    // The gate opens only after creation stops, so earlier threads are still running while later
    // ones are started.
    pthread_mutex_lock(&gate.lock);
    gate.open = true;
    pthread_cond_broadcast(&gate.opened);
    pthread_mutex_unlock(&gate.lock);
    for (pthread_t thread : started)
        pthread_join(thread, nullptr);
    return static_cast<int>(started.size());
}

} // namespace platform
