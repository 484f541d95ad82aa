#pragma once

#include "engine/Matcher.h"
#include "platform/DescriptorBudget.h"

#include <tbb/enumerable_thread_specific.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class SizeEngine;
struct WalkState;
namespace platform {
class DirReader;
}

// One walk of several folders on a pool of threads that steal work from each other: a thread
// hands the subfolders it opens to the others while the descriptor budget has room, and walks
// them itself otherwise. The threads only read the engine's cache; the totals they compute are
// kept per thread and go into the cache on the calling thread when the walk ends.
class ParallelWalk {
public:
    // Files are matched by filter; totals are cached by sizeKey.
    ParallelWalk(SizeEngine &engine, std::string_view filter, std::string_view sizeKey, bool useCache);

    // The walk itself, as SizeEngine::measureFolders describes it.
    std::vector<std::int64_t> run(const std::vector<std::string> &folders, int threads,
                                  const std::function<void(std::size_t)> &firstUnmeasured);

    // The cores the process may run on.
    static int availableCores();

private:
    struct Top;
    struct HandedOver;
    struct Subtotal {
        std::string key;
        std::int64_t bytes;
    };

    void measureTop(const std::string &folder, Top &top);
    std::int64_t walk(platform::DirReader &dir, std::string &path, WalkState &state);
    void walkHandedOver(HandedOver &folder, bool lookups);
    bool stopped() const;
    void fail();
    void waitPumping(const std::vector<Top> &tops, std::mutex &lock, std::condition_variable &finished, const bool &done,
                     const std::function<void(std::size_t)> &firstUnmeasured);
    void keepResults(const std::vector<std::string> &folders, const std::vector<Top> &tops);

    SizeEngine &m_engine;
    std::string_view m_filter;
    bool m_useCache;
    platform::DescriptorBudget m_descriptors;
    tbb::enumerable_thread_specific<PreparedFilter> m_prepared;
    tbb::enumerable_thread_specific<std::vector<Subtotal>> m_subtotals;
    std::atomic<bool> m_published{false}; // the caller's inputs, for the workers' first look
    std::atomic<bool> m_failed{false};
    std::mutex m_failureLock;
    std::exception_ptr m_failure;
    const char *m_failedIn = "";
};
