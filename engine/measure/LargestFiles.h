#pragma once

#include "engine/measure/FileRow.h"
#include "platform/FolderChain.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

// Keeps the n largest of the files offered to it, in a bounded heap: a file that does not
// make the cut costs a comparison and no allocation. Larger files rank first; equal sizes rank
// by the bytes of their paths, so the result does not depend on the order of the offers. A file
// offered as counted once (a file with several names under hard links once) is kept once,
// under the name that ranks first.
class LargestFiles {
public:
    // Paths are kept relative to the folder whose path is the first baseLength bytes of every
    // folder offered.
    LargestFiles(std::size_t n, std::size_t baseLength);

    // A matching file named name in folder, a path ending in "/"; ids say which file it is and
    // which folder holds it. once: the file has several names and is to be kept once.
    void offer(std::string_view folder, std::string_view name, std::int64_t bytes, platform::ItemIds ids = {},
               bool once = false);

    // Adds what other kept; other is left empty.
    void merge(LargestFiles &other);

    // The files kept, first rank first.
    std::vector<FileRow> take();

private:
    // Whether the file ranks before row; folder and name together are its path.
    bool ranksBefore(std::int64_t bytes, std::string_view folder, std::string_view name, const FileRow &row) const;
    void keep(FileRow row);
    // Keeps row for the file id unless a name of it that ranks before is kept.
    void keepOnce(const platform::FolderId &id, FileRow row);
    // Whether a file of bytes at folder + name would enter the heap now.
    bool makesTheCut(std::int64_t bytes, std::string_view folder, std::string_view name) const;

    struct IdHash {
        std::size_t operator()(const platform::FolderId &id) const;
    };

    std::size_t m_n;
    std::size_t m_baseLength;
    // A heap whose front is the file of the last rank kept: the one the next better file evicts.
    std::vector<FileRow> m_heap;
    // Files to be kept once, by the name that ranks first so far; they join the heap when taken.
    // Only those that made the cut when offered: the cut only rises.
    std::unordered_map<platform::FolderId, FileRow, IdHash> m_once;
};

// The order of a list of files: larger first, equal sizes by their paths' bytes.
bool ranksBefore(const FileRow &a, const FileRow &b);
