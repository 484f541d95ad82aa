#pragma once

#include "engine/MeasureOptions.h"
#include "engine/TDirweight.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace platform {
class DirReader;
struct DirEntry;
}
class ParallelWalk;
struct WalkState;

// Measures folders: their subfolders, the matching files directly in them and the matching
// bytes anywhere beneath them, keeping every subfolder total it computes per filter string.
// Paths are byte strings, with or without their trailing "/"; cache keys end in exactly one.
class SizeEngine {
public:
    SizeEngine();
    std::vector<std::string> GetFolders(const std::string &path);
    std::int64_t GetTotalFileSize(const std::string &path, std::string_view filter, std::int64_t &fileCount);
    std::int64_t GetDirweight(const std::string &path, bool useCache, std::string_view filter);
    bool FileMatchesFilter(std::string_view fileName, std::string_view filter);
    void ClearFolderCache(std::string_view filter);
    void ClearFolderCache();

    // How many threads a walk uses: by default as many as the cores the process may run on; 1
    // walks on the calling thread. With more, the calling thread only waits for them, pumping
    // events, and the totals reach the cache when the walk ends (none if it was cancelled).
    void setThreadCount(int threads) { m_threads = threads < 1 ? 1 : threads; }
    int threadCount() const { return m_threads; }

    // The options every measuring goes by from now on. Totals are cached per filter string and
    // options: one measured under other options is never served.
    void setMeasureOptions(MeasureOptions options) { m_options = std::move(options); }
    const MeasureOptions &measureOptions() const { return m_options; }

    // Measures each folder as GetDirweight does, several at once on the engine's threads.
    // firstUnmeasured(i) is called on the calling thread whenever folder i becomes the first of the
    // list not yet measured. A failure in a worker is rethrown here, with LastFunctionName set to
    // the name that worker recorded last.
    std::vector<std::int64_t> measureFolders(const std::vector<std::string> &folders, bool useCache,
                                             std::string_view filter,
                                             const std::function<void(std::size_t)> &firstUnmeasured);

    // Keyed by folder path ending in "/"; hashed, so the lookup and insert per folder stay constant
    // time however large the cache grows. Only the engine writes it.
    std::unordered_map<std::string, TDirweight> FFolderCache;
    // Set by Cancel (or a signal handler), cleared by the scan driver, read by the walk.
    std::atomic<bool> FCancelScan{false};

private:
    friend class ParallelWalk;

    void AddToFolderCache(const std::string &key, std::string_view filter, std::int64_t bytes);
    bool mayHoldTotalsWithin(const std::string &key, std::string_view filter) const;
    std::int64_t walk(platform::DirReader &dir, std::string &path, WalkState &state);
    const TDirweight *cachedEntry(const std::string &key, std::string_view filter) const;
    std::optional<std::int64_t> knownTotal(platform::DirReader &dir, const platform::DirEntry &entry,
                                           const std::string &key, const WalkState &state) const;

    // Where walks began, per filter string. Every total in the cache lies below one of them, so
    // a walk needs no lookups unless one of them lies above or below it.
    std::unordered_map<std::string, std::set<std::string>> m_walkRoots;
    int m_threads;
    MeasureOptions m_options;
};

// The path with exactly one trailing "/" (a root "/" stays as it is).
std::string withTrailingDelimiter(const std::string &path);
