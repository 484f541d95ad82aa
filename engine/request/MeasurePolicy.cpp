/*
 * Applies the options to single files and merges hard-link sets. fileBytes takes apparent or
 * allocated size through sizeOf. Under hard links once, it records each file with several links in
 * the folder's LinkSet and returns 0 for one already there. absorb merges a finished subfolder's
 * set upward and returns the bytes both counted, which withoutTwiceCounted takes off.
 */
#include "engine/request/MeasurePolicy.h"

#include "engine/cache/ByteSum.h"

#include <functional>
#include <limits>
#include <utility>

std::size_t LinkSet::Hash::operator()(const platform::FolderId &id) const
{
    // Inode and device are mixed into one value before the standard hash is applied.
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 0x9E3779B97F4A7C15ull
                                      ^ static_cast<std::uint64_t>(id.device));
}

bool LinkSet::add(platform::FolderId file, std::int64_t bytes)
{
    // The first bytes recorded for a file are kept; a later add leaves them and returns false.
    return m_files.try_emplace(file, bytes).second;
}

// The smaller set goes into the larger, so a file moves up O(log n) times at most however deep
// the tree is; which set is kept changes nothing in the result.
std::int64_t LinkSet::absorb(LinkSet &below)
{
    if (below.m_files.size() > m_files.size())
        m_files.swap(below.m_files);
    std::int64_t twice = 0;
    for (const auto &[file, bytes] : below.m_files) {
        if (!m_files.try_emplace(file, bytes).second)
            twice = addBytes(twice, bytes);
    }
    below.m_files.clear();
    return twice;
}

MeasurePolicy::MeasurePolicy(const MeasureOptions &options)
    : MeasurePolicy(options, normalizedSkip(options.skip))
{
}

MeasurePolicy::MeasurePolicy(const MeasureOptions &options, const std::string &skip)
    : m_skip(skip),
      m_skipping(!skip.empty()),
      m_oneFileSystem(options.oneFileSystem),
      m_diskUsage(options.diskUsage),
      m_linksOnce(options.linksOnce)
{
}

std::int64_t MeasurePolicy::sizeOf(const platform::FileStat &file) const
{
    constexpr std::int64_t blockBytes = 512;
    if (!m_diskUsage)
        return file.size;
    // Block counts above max/512 stop at the largest int64 instead of overflowing.
    return file.blocks > std::numeric_limits<std::int64_t>::max() / blockBytes ? std::numeric_limits<std::int64_t>::max()
                                                                                : file.blocks * blockBytes;
}

std::int64_t MeasurePolicy::fileBytes(const platform::FileStat &file, LinkSet &links) const
{
    const std::int64_t bytes = sizeOf(file);
    // A file with a single link bypasses the set and always counts.
    if (m_linksOnce && file.links > 1 && !links.add(file.id, bytes))
        return 0;
    return bytes;
}

std::int64_t withoutTwiceCounted(std::int64_t total, std::int64_t twice)
{
    // A total stopped at the largest value is not a true sum, so nothing is taken off it.
    if (total == std::numeric_limits<std::int64_t>::max())
        return total;
    return total - twice;
}
