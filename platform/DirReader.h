#pragma once

#include <cstdint>
#include <memory>
#include <sys/types.h>

namespace platform {

// One entry of a directory listing. The name points into the reader's buffer and is valid
// until the next call of DirReader::next().
struct DirEntry {
    const char *name = nullptr;
    bool isDirectory = false;
    // Set when the type had to be found by a stat (no d_type); spares the second stat.
    bool sizeKnown = false;
    std::int64_t size = 0;
};

// An open directory, walked relative to its descriptor. A directory that cannot be listed, lies
// on a kernel pseudo file system or is one of its own ancestors does not open: isOpen() is false
// and it lists nothing.
class DirReader {
public:
    // The top of a walk, by path; symbolic links in the path are followed.
    explicit DirReader(const char *path);
    // A subdirectory of an open reader, by name; a link is never followed.
    DirReader(const DirReader &parent, const char *name);
    ~DirReader();
    DirReader(const DirReader &) = delete;
    DirReader &operator=(const DirReader &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // The next entry other than "." and "..": false at the end or on a read error.
    bool next(DirEntry &entry);

    // The apparent size of an entry of this directory; 0 when it vanished meanwhile.
    std::int64_t sizeOf(const DirEntry &entry) const;

    // How many directories have been opened for listing by this process; lets tests see what
    // a walk read from disk.
    static std::uint64_t openedCount();

private:
    void adopt(int fd, const DirReader *parent);
    bool isOwnAncestor() const;

    // Entries are read with getdents64 straight into this buffer: the library's directory
    // stream would add two fcntl calls per directory.
    std::unique_ptr<char[]> m_buffer;
    long m_filled = 0;
    long m_offset = 0;
    int m_fd = -1;
    const DirReader *m_parent = nullptr;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// True when path names a directory (following links).
bool IsExistingFolder(const char *path);

// Lifts the soft limit of open descriptors to the hard one: a walk holds one per level.
void RaiseOpenFileLimit();

} // namespace platform
