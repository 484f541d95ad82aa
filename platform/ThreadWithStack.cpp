/*
 * Starts a pthread with the given stack size, running a body held on the heap, and joins it on
 * destruction. The unique_ptr keeps the pointer given to pthread_create valid while the thread
 * runs.
 */
#include "platform/ThreadWithStack.h"

#include <system_error>

namespace platform {

namespace {

void *run(void *body)
{
    (*static_cast<std::function<void()> *>(body))();
    return nullptr;
}

} // namespace

ThreadWithStack::ThreadWithStack(std::size_t stackBytes, std::function<void()> body)
    : m_body(std::make_unique<std::function<void()>>(std::move(body)))
{
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) {
        error = pthread_attr_setstacksize(&attributes, stackBytes);
        if (error == 0)
            error = pthread_create(&m_thread, &attributes, run, m_body.get());
        pthread_attr_destroy(&attributes);
    }
    // Throwing here means the destructor never joins a thread that was not started.
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_create");
}

ThreadWithStack::~ThreadWithStack()
{
    pthread_join(m_thread, nullptr);
}

} // namespace platform
