/*
 * Opens an absolute path one name at a time from "/", each step an openat with O_NOFOLLOW on the
 * folder opened before, so no name is followed through a symbolic link. Each folder's device and
 * inode are read with fstat. Where the device differs from the previous folder's, that folder is
 * kept as the top of its file system with the path length up to it. A failure returns at once with
 * the errno and the path up to the failing name.
 */
#include "platform/OpenFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool identify(int fd, FolderId &id, int &error)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = errno;
        return false;
    }
    id = {st.st_dev, st.st_ino};
    return true;
}

} // namespace

OpenedFolder openFolderNoFollow(std::string_view path)
{
    OpenedFolder opened;
    if (!path.starts_with('/')) {
        opened.error = EINVAL;
        return opened;
    }
    Descriptor current(open("/", FolderFlags));
    if (!current.isOpen() || !identify(current.get(), opened.id, opened.error)) {
        // identify sets error when fstat fails; otherwise errno comes from the failed open.
        opened.error = opened.error ? opened.error : errno;
        opened.failedAt = "/";
        return opened;
    }
    // top starts as a copy of "/" with length 1, which stands for a path entirely on the root file
    // system.
    Descriptor top(dup(current.get()));
    std::size_t topLength = 1;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t begin = path.find_first_not_of('/', at);
        if (begin == std::string_view::npos)
            break;
        const std::size_t end = std::min(path.find('/', begin), path.size());
        at = end;
        const std::string name(path.substr(begin, end - begin));
        if (name == ".")
            continue;
        // The path up to here must be the folder opened so far.
        if (name == "..") {
            opened.error = EINVAL;
            opened.failedAt = std::string(path.substr(0, end));
            return opened;
        }
        Descriptor next(openat(current.get(), name.c_str(), FolderFlags));
        FolderId id;
        if (!next.isOpen() || !identify(next.get(), id, opened.error)) {
            // O_NOFOLLOW with O_DIRECTORY reports a link as "not a directory".
            struct stat st;
            // A link is told apart from a real non-folder by looking at the name without following
            // it.
            const bool link = fstatat(current.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            opened.error = link ? ELOOP : (opened.error ? opened.error : errno);
            opened.failedAt = std::string(path.substr(0, end));
            return opened;
        }
        // Where the device changes, a file system is mounted.
        if (id.device != opened.id.device) {
            top = Descriptor(dup(next.get()));
            topLength = end;
        }
        opened.id = id;
        current = std::move(next);
    }
    opened.folder = std::move(current);
    opened.top = std::move(top);
    opened.topLength = topLength;
    return opened;
}

} // namespace platform
