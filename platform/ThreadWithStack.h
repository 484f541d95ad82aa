#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <pthread.h>

namespace platform {

// A thread with a stack of the size asked for rather than the process's default, which follows
// the stack limit (often 8 MiB): under an address-space limit each thread's stack counts whole.
// Joined when destroyed. Throws std::system_error when the system refuses another thread.
class ThreadWithStack {
public:
    ThreadWithStack(std::size_t stackBytes, std::function<void()> body);
    ~ThreadWithStack();
    ThreadWithStack(const ThreadWithStack &) = delete;
    ThreadWithStack &operator=(const ThreadWithStack &) = delete;

private:
    std::unique_ptr<std::function<void()>> m_body; // where the thread finds it, however this moves
    pthread_t m_thread;
};

} // namespace platform
