#pragma once

#include "engine/Matcher.h"
#include "engine/MeasureOptions.h"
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

    // Whether a folder of this name is left out, before it is opened.
    bool skipsFolder(const char *name) const { return m_skipping && m_skip.matches(name); }
    // Whether a folder on device is entered when the folder being measured lies in one on home.
    bool entersDevice(dev_t home, dev_t device) const { return !m_oneFileSystem || device == home; }
    // Whether subfolders need a link set each.
    bool linksOnce() const { return m_linksOnce; }
    // The bytes a matching file adds to the folder whose set of linked files is links.
    std::int64_t fileBytes(const platform::FileStat &file, LinkSet &links) const;

private:
    PreparedFilter m_skip;
    bool m_skipping;
    bool m_oneFileSystem;
    bool m_diskUsage;
    bool m_linksOnce;
};

// Subtracts the bytes a folder counted twice; a sum stopped at the largest value stays there.
std::int64_t withoutTwiceCounted(std::int64_t total, std::int64_t twice);
