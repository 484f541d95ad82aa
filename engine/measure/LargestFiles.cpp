/*
 * Keeps the top n files by rank. offer compares each file with the heap's front before it builds
 * the path, keep evicts the last-ranked row once n are held, and rows for files counted once wait
 * in m_once, one per id. merge folds another instance's heap and once-map into this one, so
 * per-thread instances combine. take moves the waiting rows into the heap, sorts it and leaves the
 * instance empty.
 */
#include "engine/measure/LargestFiles.h"

#include <algorithm>

bool ranksBefore(const FileRow &a, const FileRow &b)
{
    // Equal sizes go to the smaller path by bytes: of two 4096-byte files "a/x" and "a/y", "a/x"
    // ranks first.
    return a.bytes != b.bytes ? a.bytes > b.bytes : a.path < b.path;
}

LargestFiles::LargestFiles(std::size_t n, std::size_t baseLength) : m_n(n), m_baseLength(baseLength) {}

bool LargestFiles::ranksBefore(std::int64_t bytes, std::string_view folder, std::string_view name,
                               const FileRow &row) const
{
    if (bytes != row.bytes)
        return bytes > row.bytes;
    // The path folder + name, compared without being built.
    const std::string_view relative = folder.substr(m_baseLength);
    const std::string_view kept = row.path;
    const std::size_t shared = std::min(relative.size(), kept.size());
    // Example: relative "sub/", name "f", kept "sub/g": the shared 4 bytes are equal and relative
    // is no longer than kept, so "f" < "g" decides: true.
    if (const int order = relative.compare(0, shared, kept.substr(0, shared)); order != 0)
        return order < 0;
    if (relative.size() > kept.size())
        return false; // the kept path is a prefix of this one
    return name < kept.substr(relative.size());
}

// The heap's front ranks last: ranksBefore is its "less than".
void LargestFiles::keep(FileRow row)
{
    // keep does not compare the row itself; every caller checks it makes the cut first, so
    // evicting the front never drops a better row.
    if (m_heap.size() == m_n) {
        std::pop_heap(m_heap.begin(), m_heap.end(), ::ranksBefore);
        m_heap.pop_back();
    }
    m_heap.push_back(std::move(row));
    std::push_heap(m_heap.begin(), m_heap.end(), ::ranksBefore);
}

std::size_t LargestFiles::IdHash::operator()(const platform::FolderId &id) const
{
    // Mixing in the device hash, scaled by a large odd constant, keeps equal inodes on different
    // devices apart.
    return std::hash<ino_t>()(id.inode) ^ (std::hash<dev_t>()(id.device) * 0x9e3779b97f4a7c15ULL);
}

bool LargestFiles::makesTheCut(std::int64_t bytes, std::string_view folder, std::string_view name) const
{
    // With n 0 nothing is kept; below n rows, any file enters.
    return m_n > 0 && (m_heap.size() < m_n || ranksBefore(bytes, folder, name, m_heap.front()));
}

void LargestFiles::offer(std::string_view folder, std::string_view name, std::int64_t bytes, platform::ItemIds ids,
                         bool once)
{
    if (!makesTheCut(bytes, folder, name))
        return;
    std::string path;
    // Example: baseLength 8, folder "/home/u/docs/", name "a.txt" gives "docs/a.txt".
    path.reserve(folder.size() - m_baseLength + name.size());
    path.append(folder.substr(m_baseLength)).append(name);
    if (!once) {
        keep({std::move(path), bytes, ids});
        return;
    }
    keepOnce(ids.item, {std::move(path), bytes, ids});
}

void LargestFiles::keepOnce(const platform::FolderId &id, FileRow row)
{
    // try_emplace copies row only for a new id, so row can still be moved in afterwards; of names
    // "b/f" then "a/f" for one file, "a/f" stays.
    const auto [kept, isNew] = m_once.try_emplace(id, row);
    if (!isNew && ::ranksBefore(row, kept->second))
        kept->second = std::move(row);
}

void LargestFiles::merge(LargestFiles &other)
{
    for (FileRow &row : other.m_heap) {
        if (m_heap.size() < m_n || ::ranksBefore(row, m_heap.front()))
            keep(std::move(row));
    }
    other.m_heap.clear();
    // Merged by id, so a file two threads saw under different names still yields one row.
    for (auto &[id, row] : other.m_once)
        keepOnce(id, std::move(row));
    other.m_once.clear();
}

std::vector<FileRow> LargestFiles::take()
{
    // Each id adds one row here and competes for the cut only now.
    for (auto &[id, row] : m_once) {
        if (m_heap.size() < m_n || ::ranksBefore(row, m_heap.front()))
            keep(std::move(row));
    }
    m_once.clear();
    std::vector<FileRow> rows = std::move(m_heap);
    m_heap.clear();
    // The heap's order is not rank order, so it is sorted before it is returned.
    std::sort(rows.begin(), rows.end(), ::ranksBefore);
    return rows;
}
