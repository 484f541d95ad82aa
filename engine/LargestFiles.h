#pragma once

#include "engine/FileRow.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Keeps the n largest of the files offered to it, in a bounded heap: a file that does not
// make the cut costs a comparison and no allocation. Larger files rank first; equal sizes rank
// by the bytes of their paths, so the result does not depend on the order of the offers.
class LargestFiles {
public:
    // Paths are kept relative to the folder whose path is the first baseLength bytes of every
    // folder offered.
    LargestFiles(std::size_t n, std::size_t baseLength);

    // A matching file named name in folder, a path ending in "/".
    void offer(std::string_view folder, std::string_view name, std::int64_t bytes, platform::ItemIds ids = {});

    // Adds what other kept; other is left empty.
    void merge(LargestFiles &other);

    // The files kept, first rank first.
    std::vector<FileRow> take();

private:
    // Whether the file ranks before row; folder and name together are its path.
    bool ranksBefore(std::int64_t bytes, std::string_view folder, std::string_view name, const FileRow &row) const;
    void keep(FileRow row);

    std::size_t m_n;
    std::size_t m_baseLength;
    // A heap whose front is the file of the last rank kept: the one the next better file evicts.
    std::vector<FileRow> m_heap;
};

// The order of a list of files: larger first, equal sizes by their paths' bytes.
bool ranksBefore(const FileRow &a, const FileRow &b);
