#pragma once

#include <atomic>

namespace platform {

// How many directories the readers of one walk may hold open together, however deep the walk
// goes. Past it, the reader nearest the top that is not in use gives its descriptor back and
// later opens again by name. Shared by every thread of a walk.
class DescriptorBudget {
public:
    // A share of the process's limit of open files, so that a walk leaves room for the rest.
    DescriptorBudget();
    explicit DescriptorBudget(int limit) : m_limit(limit) {}

    bool exhausted() const { return m_held.load(std::memory_order_relaxed) >= m_limit; }
    // Whether a thread may hand a directory to another thread to walk: only while the walks hold
    // under half the budget, so that the thread taking it up finds a descriptor to open it with.
    bool roomToHandOver() const { return m_held.load(std::memory_order_relaxed) < m_limit / 2; }
    // Descriptors the walk's threads hold: while there are any, one that waits for a descriptor
    // gets one once another thread closes what it holds.
    int held() const { return m_held.load(std::memory_order_relaxed); }
    void take() { m_held.fetch_add(1, std::memory_order_relaxed); }
    void give() { m_held.fetch_sub(1, std::memory_order_relaxed); }

private:
    int m_limit;
    std::atomic<int> m_held{0};
};

} // namespace platform
