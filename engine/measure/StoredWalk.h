#pragma once

#include "engine/cache/FolderCache.h"
#include "engine/stored/StoredTree.h"
#include "engine/walk/Walker.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct ListedIds;
class MeasureRequest;

// The loaded scan's side of the engine: what the directory reader and the walk yield for the
// live file system, read from the request's stored tree instead, under the same filter and
// policy, summed by the same rules and cached in the same cache. A scan in memory is read on the
// calling thread: it needs no threads to hide the wait for a disk.

// The subfolders of the request's folder, as listFolders() gives those of a live one.
std::vector<std::string> storedSubfolders(const MeasureRequest &request, ListedIds *ids);

// The matching files directly in the request's folder, as the engine's GetTotalFileSize sums them.
std::int64_t storedLooseFiles(const MeasureRequest &request, std::int64_t &fileCount, Unreadable &unreadable,
                              WalkCounters &counters, WalkObserver &observer, const MatchingFileHook &matchingFile);

// Measures folders of the request's stored tree, as a Walker measures live ones, and keeps their
// totals in cache as the engine keeps a walk's.
class StoredWalk {
public:
    StoredWalk(FolderCache &cache, const MeasureRequest &request, const std::atomic<bool> &cancel,
               WalkCounters &counters, const MatchingFileHook &matchingFile);

    std::vector<FolderMeasure> measure(const std::vector<std::string> &folders, bool useCache,
                                       WalkObserver &observer);

private:
    struct Frame {
        StoredTree::Item folder;
        StoredTree::Item next; // the next of its items to look at
        std::size_t pathLength;
        FolderCache::Node node;
        FolderMeasure measure;
        LinkSet links;
    };
    FolderMeasure walk(StoredTree::Item top, const std::string &key, bool useCache, WalkObserver &observer);
    void countFile(Frame &frame, StoredTree::Item file);
    void enter(StoredTree::Item folder, bool lookups);
    bool stopped() const { return m_cancel.load(std::memory_order_relaxed); }

    FolderCache &m_cache;
    const MeasureRequest &m_request;
    const StoredTree &m_tree;
    std::string_view m_sizeKey;
    const std::atomic<bool> &m_cancel;
    WalkCounters &m_counters;
    const MatchingFileHook &m_matchingFile;
    std::vector<Frame> m_frames;
    std::string m_path; // of the last frame, ending in "/"
};
