#pragma once

#include "engine/TDirweight.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class DirReader;
}
class PreparedFilter;

// Measures folders: their subfolders, the matching files directly in them and the matching
// bytes anywhere beneath them, keeping every subfolder total it computes per filter string.
// Paths are byte strings, with or without their trailing "/"; cache keys end in exactly one.
class SizeEngine {
public:
    std::vector<std::string> GetFolders(const std::string &path);
    std::int64_t GetTotalFileSize(const std::string &path, std::string_view filter, std::int64_t &fileCount);
    std::int64_t GetDirweight(const std::string &path, bool useCache, std::string_view filter);
    bool FileMatchesFilter(std::string_view fileName, std::string_view filter);
    void AddToFolderCache(const std::string &key, std::string_view filter, std::int64_t bytes);
    void ClearFolderCache(std::string_view filter);
    void ClearFolderCache();

    // Keyed by folder path ending in "/"; a std::map keeps inserts and lookups logarithmic.
    std::map<std::string, TDirweight, std::less<>> FFolderCache;
    // Set by Cancel (or a signal handler), cleared by the scan driver, read by the walk.
    std::atomic<bool> FCancelScan{false};

private:
    std::int64_t walk(platform::DirReader &dir, std::string &path, bool useCache,
                      std::string_view filter, const PreparedFilter &prepared);
    const TDirweight *cachedEntry(const std::string &key, std::string_view filter) const;
};

// The path with exactly one trailing "/" (a root "/" stays as it is).
std::string WithTrailingDelimiter(const std::string &path);
