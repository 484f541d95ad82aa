#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// How many directories the readers of one walk may hold open together, however deep or wide the
// walk goes. Past it, the reader nearest the top that is not in use gives its descriptor back and
// later opens again by name. Shared by every thread of a walk. It is a target, not a lock: an
// open may still find the process out of descriptors, and the walk then waits for its own.
class DescriptorBudget {
public:
    // Half of what the process has free when the walk begins, so that the descriptors it
    // inherited or holds elsewhere are not counted as the walk's.
    DescriptorBudget();
    explicit DescriptorBudget(int limit) : m_limit(limit) {}

    int limit() const { return m_limit; }
    bool exhausted() const { return m_held.load(std::memory_order_relaxed) >= m_limit; }
    // Descriptors the walk's threads hold or are opening.
    int held() const { return m_held.load(std::memory_order_relaxed); }
    // Counted before an open, so that others see the descriptor about to be held.
    void take() { m_held.fetch_add(1, std::memory_order_relaxed); }
    // After an open that failed.
    void give() { m_held.fetch_sub(1, std::memory_order_relaxed); }
    // After a close of a descriptor that was open.
    void close() { m_held.fetch_sub(1, std::memory_order_relaxed); }

private:
    int m_limit;
    std::atomic<int> m_held{0};
};

} // namespace platform
