#pragma once

#include "engine/cache/ByteSum.h"
#include "engine/filters/Matcher.h"
#include "engine/request/MeasureOptions.h"
#include "platform/DirReader.h"
#include "platform/FolderChain.h"

#include <cstdint>
#include <unordered_map>

// The files with more than one name met beneath one folder, each with the bytes it added there.
// A walk keeps one per folder it is inside and merges a finished folder's set into its parent's,
// so each folder counts such a file once whatever order, or thread, met its names: a folder's
// total is the same as when it is measured alone, and may be cached and served as such.
class LinkSet {
public:
    // True when file is new here; it is kept then.
    bool add(platform::FolderId file, std::int64_t bytes);
    // Takes in the set of a finished subfolder, leaving it empty. Returns the bytes of the files
    // already here, which the folder's total, adding the subfolder's, has counted twice.
    std::int64_t absorb(LinkSet &below);
    std::size_t size() const { return m_files.size(); }

private:
    struct Hash {
        std::size_t operator()(const platform::FolderId &id) const;
    };
    std::unordered_map<platform::FolderId, std::int64_t, Hash> m_files;
};

// The measuring options as a walk applies them: prepared once per walk, read by all its threads
// (nothing in it changes after construction).
class MeasurePolicy {
public:
    explicit MeasurePolicy(const MeasureOptions &options);

    // Why a subfolder named name is left out of a measure of a folder on the device home, at any
    // depth: "skipped" or "other file system"; null when it is measured. Its name decides first,
    // so a skipped folder is never opened; deviceOf() (the subfolder's device) is asked only when
    // the options need it. A kernel pseudo file system is no option: it is not opened by the
    // directory reader and counts 0 wherever it is mounted.
    template <typename DeviceOf>
    const char *leftOut(const char *name, dev_t home, DeviceOf deviceOf) const
    {
        if (m_skipping && m_skip.matches(name))
            return "skipped";
        if (m_oneFileSystem && deviceOf() != home)
            return "other file system";
        return nullptr;
    }
    // Whether a folder's total is the sum of its subfolders' and its own files': false with hard
    // links once, where a file linked from two subfolders counts once. Then the folder is walked
    // as a whole, and a walk takes no cached total inside it, as one does not say which linked
    // files it counted.
    bool totalIsSumOfParts() const { return !m_linksOnce; }
    // Whether subfolders need a link set each.
    bool linksOnce() const { return m_linksOnce; }
    // The bytes a file counts with, before hard links once takes any off: its apparent size, or
    // the space allocated to it.
    std::int64_t sizeOf(const platform::FileStat &file) const;
    // The bytes a matching file adds to the folder whose set of linked files is links.
    std::int64_t fileBytes(const platform::FileStat &file, LinkSet &links) const;

private:
    MeasurePolicy(const MeasureOptions &options, const std::string &skip);

    PreparedFilter m_skip;
    bool m_skipping;
    bool m_oneFileSystem;
    bool m_diskUsage;
    bool m_linksOnce;
};

// Subtracts the bytes a folder counted twice; a sum stopped at the largest value stays there.
std::int64_t withoutTwiceCounted(std::int64_t total, std::int64_t twice);

// A folder's total with a finished subfolder's added, when twice of the subfolder's bytes were
// counted by the folder already: taken off the subfolder's before the sum, so a total that fits
// is never stopped at the largest value on its way.
inline std::int64_t withSubfolder(std::int64_t total, std::int64_t subfolder, std::int64_t twice)
{
    return addBytes(total, withoutTwiceCounted(subfolder, twice));
}
