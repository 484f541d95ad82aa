#include "platform/TrashFolder.h"

#include "platform/MountPoint.h"
#include "platform/OpenFolder.h"
#include "platform/TrashRefusal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace platform {

namespace {

constexpr mode_t TrashMode = 0700;

enum class Links { Followed, Refused };

// The folder name in at, made first when missing. A link is never taken for a folder unless
// links are followed.
Descriptor openOrMake(int at, const char *name, Links links, int &error)
{
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC | (links == Links::Refused ? O_NOFOLLOW : 0);
    Descriptor folder(openat(at, name, flags));
    if (!folder.isOpen() && errno == ENOENT && (mkdirat(at, name, TrashMode) == 0 || errno == EEXIST))
        folder = Descriptor(openat(at, name, flags));
    error = folder.isOpen() ? 0 : errno;
    return folder;
}

// A folder of the trash that only this user may own: another user's could watch or swap what goes in.
bool ownFolder(int fd, dev_t device)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && st.st_dev == device;
}

[[noreturn]] void refuse(const std::string &trash, int error)
{
    throw TrashRefusal("the trash folder \u201C" + trash + "\u201D cannot be used: " + systemReason(error));
}

TrashFolder filesAndInfo(Descriptor trash, std::string path, std::size_t baseLength)
{
    int error = 0;
    TrashFolder folder{openOrMake(trash.get(), "files", Links::Refused, error), {}, std::move(path), baseLength};
    if (error == 0)
        folder.info = openOrMake(trash.get(), "info", Links::Refused, error);
    if (error != 0)
        refuse(folder.path, error);
    return folder;
}

// The device the home trash lies on or would be made on: that of its nearest existing folder.
std::optional<dev_t> homeTrashDevice(std::string path)
{
    struct stat st;
    while (stat(path.c_str(), &st) != 0) {
        const std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/")
            return std::nullopt;
        path.resize(slash == 0 ? 1 : slash);
    }
    return st.st_dev;
}

TrashFolder homeTrash(const std::string &path, dev_t device)
{
    // The user's own folders: links among them are the user's choice, as any program follows them.
    Descriptor folder(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    int error = folder.isOpen() ? 0 : errno;
    std::size_t at = 0;
    while (error == 0 && at < path.size()) {
        const std::size_t begin = path.find_first_not_of('/', at);
        if (begin == std::string::npos)
            break;
        at = std::min(path.find('/', begin), path.size());
        folder = openOrMake(folder.get(), path.substr(begin, at - begin).c_str(), Links::Followed, error);
    }
    struct stat st;
    if (error == 0 && fstat(folder.get(), &st) != 0)
        error = errno;
    if (error != 0)
        refuse(path, error);
    if (st.st_dev != device)
        refuse(path, EXDEV);
    return filesAndInfo(std::move(folder), path, 0);
}

std::string topPath(std::string_view parentPath, std::size_t topLength)
{
    return topLength <= 1 ? std::string() : std::string(parentPath.substr(0, topLength));
}

// The trash at top, the folder (open as topFolder) where the item's file system is mounted, or
// "" for "/".
TrashFolder topTrash(int topFolder, const std::string &top, dev_t device)
{
    const std::string uid = std::to_string(getuid());
    // The items' paths are kept relative to the top, so the trash still works where it is mounted next.
    const std::size_t baseLength = top.size() + 1;
    struct stat st;
    int error = 0;
    if (fstatat(topFolder, ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & S_ISVTX)) {
        const Descriptor shared(openat(topFolder, ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (shared.isOpen()) {
            Descriptor own = openOrMake(shared.get(), uid.c_str(), Links::Refused, error);
            if (own.isOpen() && ownFolder(own.get(), device))
                return filesAndInfo(std::move(own), top + "/.Trash/" + uid, baseLength);
        }
    }
    const std::string name = ".Trash-" + uid;
    Descriptor own = openOrMake(topFolder, name.c_str(), Links::Refused, error);
    if (!own.isOpen())
        refuse(top + "/" + name, error);
    if (!ownFolder(own.get(), device))
        refuse(top + "/" + name, EPERM);
    return filesAndInfo(std::move(own), top + "/" + name, baseLength);
}

} // namespace

std::string systemReason(int error)
{
    return std::strerror(error);
}

std::string homeTrashPath()
{
    const char *data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/Trash";
    const char *home = std::getenv("HOME");
    std::string base = home && home[0] == '/' ? home : "";
    if (base.empty()) {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd *found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
            base = found->pw_dir;
    }
    return base.empty() ? std::string() : base + "/.local/share/Trash";
}

TrashFolder trashFor(const OpenedFolder &parent, std::string_view parentPath)
{
    const std::string home = homeTrashPath();
    if (!home.empty() && homeTrashDevice(home) == parent.id.device)
        return homeTrash(home, parent.id.device);
    return topTrash(parent.top.get(), topPath(parentPath, parent.topLength), parent.id.device);
}

TrashFolder mountTrashFor(const OpenedFolder &parent, std::string_view parentPath)
{
    const std::string point = mountPointOf(parent.folder.get(), parentPath);
    const OpenedFolder top = openFolderNoFollow(point);
    if (point.empty() || top.error != 0 || top.id.device != parent.id.device)
        throw TrashRefusal("no trash can be had on its mount: " + systemReason(EXDEV));
    return topTrash(top.folder.get(), point == "/" ? std::string() : point, parent.id.device);
}

} // namespace platform
