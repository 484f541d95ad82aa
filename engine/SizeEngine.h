#pragma once

#include "engine/TDirweight.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class DirReader;
}
struct WalkState;

// Measures folders: their subfolders, the matching files directly in them and the matching
// bytes anywhere beneath them, keeping every subfolder total it computes per filter string.
// Paths are byte strings, with or without their trailing "/"; cache keys end in exactly one.
class SizeEngine {
public:
    std::vector<std::string> GetFolders(const std::string &path);
    std::int64_t GetTotalFileSize(const std::string &path, std::string_view filter, std::int64_t &fileCount);
    std::int64_t GetDirweight(const std::string &path, bool useCache, std::string_view filter);
    bool FileMatchesFilter(std::string_view fileName, std::string_view filter);
    void ClearFolderCache(std::string_view filter);
    void ClearFolderCache();

    // Keyed by folder path ending in "/"; hashed, so the lookup and insert per folder stay constant
    // time however large the cache grows. Only the engine writes it.
    std::unordered_map<std::string, TDirweight> FFolderCache;
    // Set by Cancel (or a signal handler), cleared by the scan driver, read by the walk.
    std::atomic<bool> FCancelScan{false};

private:
    void AddToFolderCache(const std::string &key, std::string_view filter, std::int64_t bytes);
    bool mayHoldTotalsWithin(const std::string &key, std::string_view filter) const;
    std::int64_t walk(platform::DirReader &dir, std::string &path, WalkState &state);
    const TDirweight *cachedEntry(const std::string &key, std::string_view filter) const;

    // Where walks began, per filter string. Every total in the cache lies below one of them, so
    // a walk needs no lookups unless one of them lies above or below it.
    std::unordered_map<std::string, std::set<std::string>> m_walkRoots;
};

// The path with exactly one trailing "/" (a root "/" stays as it is).
std::string WithTrailingDelimiter(const std::string &path);
