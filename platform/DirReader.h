#pragma once

#include "platform/DescriptorBudget.h"
#include "platform/FolderChain.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <sys/types.h>

namespace platform {

// What a walk needs of a file's status, all from one stat.
struct FileStat {
    std::int64_t size = 0;   // apparent size
    std::int64_t blocks = 0; // allocated 512-byte blocks
    std::uint64_t links = 0; // how many names it has; 0 when it vanished
    FolderId id;             // device and inode: which file it is, whatever its name
    bool directory = false;  // a folder now, whatever the listing said it was
    bool regular = false;    // a regular file: not a folder, link, device, pipe or socket
};

// One entry of a directory listing. The name points into the reader's buffer and is valid
// until the next call of DirReader::next().
struct DirEntry {
    const char *name = nullptr;
    bool isDirectory = false;
    // Set when the type had to be found by a stat (no d_type); spares the second stat.
    bool sizeKnown = false;
    FileStat stat;
};

// An open directory, walked relative to its descriptor. A directory that cannot be listed or
// lies on a kernel pseudo file system does not open: isOpen() is false and it lists nothing.
class DirReader {
public:
    enum class LastLink { Followed, NotFollowed };
    // Where the reader stands; each state says whether it holds a descriptor.
    enum class State {
        Failed,   // never opened, or its listing was abandoned: no descriptor, nothing to list
        Unread,   // open, nothing listed yet: its offset is where the listing starts
        Reading,  // open and listed part of the way: a park must keep the offset
        Parked,   // the descriptor given back for a while; reopen*() goes on from resumeAt
        Finished, // listed to its end and the descriptor given back for good
    };
    // The top of a walk, by a path of any length; symbolic links in the path are followed, the
    // last one only if asked (when not, a link there leaves replacedByNonFolder() true).
    // With a budget, the descriptor it holds is counted there.
    explicit DirReader(const char *path, LastLink last = LastLink::Followed, DescriptorBudget *budget = nullptr);
    // A subdirectory of an open reader, by the name it was listed under; a link is never
    // followed. With a budget, the descriptor it holds is counted there.
    DirReader(DirReader &parent, const char *name, DescriptorBudget *budget = nullptr);
    // A second descriptor of an open directory, from which another thread opens some of its
    // subfolders; it lists nothing itself.
    DirReader(const DirReader &open, DescriptorBudget *budget);
    ~DirReader();
    DirReader(const DirReader &) = delete;
    DirReader &operator=(const DirReader &) = delete;

    bool isOpen() const { return m_state != State::Failed; }
    State state() const { return m_state; }
    bool holdsDescriptor() const { return m_state == State::Unread || m_state == State::Reading; }
    // Why the directory could not be listed, or why its listing ended before its end: an errno
    // value, 0 when nothing failed. A directory that vanished, or a pseudo file system, is no
    // failure.
    int error() const { return m_error; }
    // The open failed for want of descriptors; another try may work once some are given back.
    bool outOfDescriptors() const { return m_error == EMFILE || m_error == ENFILE; }
    // The name was listed as a folder but is something else now, such as a link that replaced it.
    bool replacedByNonFolder() const { return m_replaced; }
    FolderId id() const { return m_id; }
    // The directory's own status, from the stat that opened it; zeros when it did not open.
    const FileStat &status() const { return m_status; }
    // It did not open as it lies on a kernel pseudo file system.
    bool onPseudoFileSystem() const { return m_pseudo; }

    // Gives the descriptor back while the reader waits for a walk below it to end; the listing
    // goes on where it stopped once reopen() finds the same directory again.
    bool parked() const { return m_state == State::Parked; }
    void park();
    // Gives the descriptor back for good once nothing more is wanted of it, not even the
    // subfolders it would open.
    void finish();
    // Reopens a parked reader as the parent ("..") of child, an open reader listed by it. When
    // that is no longer the same directory, its listing ends as failed.
    // When that fails for want of descriptors, the reader stays parked and may try again.
    void reopenAbove(const DirReader &child);
    // Reopens a parked reader by its path, for when no reader below it is open. When that is no
    // longer the same directory, its listing ends as failed.
    void reopenAt(const char *path);
    // Ends the listing of a parked reader that could not open again; error() says why.
    void abandon() { m_state = State::Failed; }

    // The real ancestors of this directory, up to "/"; empty when it did not open.
    FolderChain ancestors() const;

    // The next entry other than "." and "..": false at the end or on a read error. At the end the
    // listing buffer goes back, so a reader kept for its subfolders holds only its descriptor.
    bool next(DirEntry &entry);

    // The identity of an entry of this directory without opening it; zeros when it vanished.
    FolderId idOf(const DirEntry &entry);

    // The apparent size of an entry of this directory; 0 when it vanished meanwhile, or when it
    // could not be read: then error, if given, receives the errno value.
    std::int64_t sizeOf(const DirEntry &entry, int *error = nullptr);
    // The status of an entry of this directory, from the same one stat; zeros when it vanished
    // or could not be read, error then as for sizeOf().
    FileStat statOf(const DirEntry &entry, int *error = nullptr);

    // How many times this process opened a directory for listing, reopens of parked readers
    // included; lets tests see what a walk read from disk.
    static std::uint64_t openedCount();

private:
    void adopt(int fd, const DirReader *parent);
    void closeDescriptor();
    void resume(int fd);
    void takeBuffer();
    void giveBackBuffer();
    void keepOnlyUnlisted();

    // Entries are read with getdents64 straight into this buffer: the library's directory
    // stream would add two fcntl calls per directory.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0; // smaller than a listing's while parked
    long m_filled = 0;
    long m_offset = 0;
    int m_fd = -1; // held in Unread and Reading only
    State m_state = State::Failed;
    bool m_replaced = false;
    int m_error = 0;
    DescriptorBudget *m_budget = nullptr;
    off_t m_resumeAt = 0; // where the listing goes on once a parked reader opens again
    FolderId m_id;
    FileStat m_status;
    bool m_pseudo = false;
};

// The status of what path, of any length, names, links not followed; zeros when nothing is there
// or it could not be read: then error, if given, receives the errno value (none when it vanished).
FileStat linkStatus(const char *path, int *error = nullptr);

// The apparent size of what path, of any length, names, links not followed; 0 if nothing.
std::int64_t apparentSize(const char *path);

// True when path, of any length, names a directory (following links). When it cannot tell for
// a reason other than that nothing (or no directory) is there, error, if given, receives it.
bool isExistingFolder(const char *path, int *error = nullptr);

// Lifts the soft limit of open descriptors to the hard one: a walk holds one per level.
void raiseOpenFileLimit();

} // namespace platform
