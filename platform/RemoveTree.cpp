/*
 * Deletes a measured item, and everything beneath it when it is a folder, working through
 * descriptors rather than paths. Removal::run checks the parent's place and the item's identity
 * before removing anything; after that point a failure throws RemovalStopped with the counts so
 * far. Folders are walked depth first with a stack of frames. Each step reads one entry of the top
 * folder: it unlinks a non-folder at once, or pushes a subfolder after checking its device, mount
 * and identity. leave then removes an emptied folder from the one above, reopening that one
 * through ".." if its listing was closed.
 */
#include "platform/RemoveTree.h"

#include "platform/TrashRefusal.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Folders held open at once; those above are closed and found again through "..".
constexpr std::size_t OpenFolders = 32;

// O_NOFOLLOW makes the open fail when a link has been swapped in for a folder.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct CloseDir {
    void operator()(DIR *dir) const { closedir(dir); }
};
using Listing = std::unique_ptr<DIR, CloseDir>;

// A folder being emptied: its listing while open, what it must still be when opened again, and
// its name in the folder above.
struct Frame {
    // Null once closed to respect OpenFolders; leave reopens it through ".." and checks it against
    // id.
    Listing dir;
    FolderId id;
    std::string name;
};

// Where a name lies: its file system and its mount, a link not followed.
struct Place {
    bool folder = false;
    FolderId id;
    std::uint64_t mount = 0;
    // False when statx did not report STATX_MNT_ID; sameMount then compares devices only.
    bool knowsMount = false;
};

// Fills place for name in at, or for at itself when name is empty. Returns false with errno set by
// statx; automounts are not triggered.
bool look(int at, const char *name, Place &place)
{
    struct statx sx;
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
    if (statx(at, name, flags, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) != 0)
        return false;
    place.folder = S_ISDIR(sx.stx_mode);
    place.id = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
    place.knowsMount = (sx.stx_mask & STATX_MNT_ID) != 0;
    place.mount = sx.stx_mnt_id;
    return true;
}

// An empty FolderId when fstat fails.
FolderId identity(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? FolderId{st.st_dev, st.st_ino} : FolderId{};
}

class Removal {
public:
    Removal(const ReachedItem &reached, const MeasuredItem &item) : m_reached(reached), m_item(item) {}

    Removed run()
    {
        const int parent = m_reached.parent.folder.get();
        // The parent's own place: every later entry's device and mount are compared with it.
        if (!look(parent, "", m_home))
            throw TrashRefusal(systemReason(errno));
        Place item;
        if (!look(parent, m_reached.name.c_str(), item))
            throw TrashRefusal(errno == ENOENT ? "it changed since it was measured: it is gone" : systemReason(errno));
        if (!sameMount(item))
            throw TrashRefusal("it is a mount point, or on another file system");
        // A non-folder, a link included, is unlinked as itself and counted as one file.
        if (!item.folder) {
            if (unlinkat(parent, m_reached.name.c_str(), 0) != 0)
                stop(m_item.path, systemReason(errno));
            ++m_removed.files;
            return m_removed;
        }
        const int fd = openat(parent, m_reached.name.c_str(), FolderFlags);
        // Reopened by name and compared with the measured identity, so a folder swapped in since
        // measuring is refused before anything in it goes.
        if (fd < 0 || identity(fd) != m_item.item) {
            if (fd >= 0)
                close(fd);
            throw TrashRefusal("it changed since it was measured");
        }
        push(fd, m_item.item, m_reached.name);
        // Ends once the measured folder itself has been removed by leave.
        while (!m_frames.empty())
            step();
        return m_removed;
    }

private:
    bool sameMount(const Place &place) const
    {
        // The device must match; mount ids are compared only when both looks reported one.
        return place.id.device == m_home.id.device && (!place.knowsMount || !m_home.knowsMount || place.mount == m_home.mount);
    }

    // Frame 0 is the item, whose path is m_item.path, so names are added from frame 1 on. Example:
    // frames item, a, b with name c give path/a/b/c.
    std::string pathOf(const char *name = nullptr) const
    {
        std::string path = m_item.path;
        for (std::size_t i = 1; i < m_frames.size(); ++i)
            path += "/" + m_frames[i].name;
        if (name)
            path += std::string("/") + name;
        return path;
    }

    [[noreturn]] void stop(const std::string &at, const std::string &reason) const
    {
        throw RemovalStopped(m_removed, at, reason);
    }

    void push(int fd, FolderId id, std::string name)
    {
        Listing dir(fdopendir(fd));
        if (!dir) {
            const int error = errno;
            close(fd);
            stop(pathOf(name.c_str()), systemReason(error));
        }
        // The deepest folders stay open; one far above is found again when the walk comes back.
        if (m_frames.size() >= OpenFolders)
            m_frames[m_frames.size() - OpenFolders].dir.reset();
        m_frames.push_back({std::move(dir), id, std::move(name)});
    }

    void step()
    {
        Frame &frame = m_frames.back();
        const int folder = dirfd(frame.dir.get());
        // readdir returns null both at the end and on error; only a changed errno tells them
        // apart.
        errno = 0;
        const dirent *entry = readdir(frame.dir.get());
        if (!entry) {
            if (errno != 0)
                stop(pathOf(), systemReason(errno));
            return leave();
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            return;
        Place place;
        if (!look(folder, name, place)) {
            // An entry gone since it was listed is skipped.
            if (errno != ENOENT)
                stop(pathOf(name), systemReason(errno));
            return;
        }
        if (!place.folder) {
            // ENOENT still counts the file, which is gone either way.
            if (unlinkat(folder, name, 0) != 0 && errno != ENOENT)
                stop(pathOf(name), systemReason(errno));
            ++m_removed.files;
            return;
        }
        // Another device or mount stops the whole removal rather than being skipped.
        if (!sameMount(place))
            stop(pathOf(name), "it is a mount point, or on another file system: it is not entered");
        const int fd = openat(folder, name, FolderFlags);
        if (fd < 0)
            stop(pathOf(name), systemReason(errno));
        // A folder replaced between the look and the open is not entered.
        if (identity(fd) != place.id) {
            close(fd);
            stop(pathOf(name), "it changed while it was being deleted");
        }
        push(fd, place.id, name);
    }

    // The folder on top is empty: it goes, from the folder above.
    void leave()
    {
        const std::string path = pathOf();
        // Moved out before pop_back so its listing stays open for the ".." reopen below.
        Frame done = std::move(m_frames.back());
        m_frames.pop_back();
        // With no frames left, the emptied folder is the item itself, removed from the reached
        // parent.
        int above = m_reached.parent.folder.get();
        if (!m_frames.empty()) {
            Frame &up = m_frames.back();
            if (!up.dir) {
                // Found again through the emptied folder's "..", and it must match the identity
                // recorded at push.
                const int fd = openat(dirfd(done.dir.get()), "..", FolderFlags);
                if (fd < 0 || identity(fd) != up.id) {
                    if (fd >= 0)
                        close(fd);
                    stop(pathOf(), "it changed while it was being deleted");
                }
                up.dir.reset(fdopendir(fd));
                if (!up.dir) {
                    close(fd);
                    stop(pathOf(), systemReason(errno));
                }
            }
            above = dirfd(up.dir.get());
        }
        // The listing is closed before its folder is removed.
        done.dir.reset();
        if (unlinkat(above, done.name.c_str(), AT_REMOVEDIR) != 0)
            stop(path, systemReason(errno));
        ++m_removed.folders;
    }

    const ReachedItem &m_reached;
    const MeasuredItem &m_item;
    Place m_home;
    std::vector<Frame> m_frames;
    Removed m_removed;
};

} // namespace

Removed removeMeasured(const MeasuredItem &item)
{
    // Removal keeps references to reached and item, so both must outlive run.
    const ReachedItem reached = reachMeasured(item);
    return Removal(reached, item).run();
}

} // namespace platform
