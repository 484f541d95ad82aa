#include "platform/Trash.h"

#include "platform/OpenFolder.h"
#include "platform/TrashFolder.h"
#include "platform/TrashInfo.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <tuple>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Room in a name for ".trashinfo" and a number that makes it free.
constexpr std::size_t LongestTrashName = 255 - 10 - 6;
constexpr int TriesForFreeName = 100000;

// The name an item takes in the trash, cut where a UTF-8 character begins when it is too long.
std::string trashName(const std::string &name)
{
    if (name.size() <= LongestTrashName)
        return name;
    std::size_t cut = LongestTrashName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

bool writeWhole(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// A .trashinfo with text under a name free in both info/ and files/: the info file, made
// exclusively, holds the name. Returns the name in files/.
std::string writeInfo(const TrashFolder &trash, const std::string &name, const std::string &text)
{
    const std::string base = trashName(name);
    for (int n = 1; n <= TriesForFreeName; ++n) {
        const std::string candidate = n == 1 ? base : base + "." + std::to_string(n);
        const std::string info = candidate + ".trashinfo";
        const Descriptor fd(openat(trash.info.get(), info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.isOpen() && errno == EEXIST)
            continue;
        if (!fd.isOpen())
            throw TrashRefusal("its restore information cannot be written: " + systemReason(errno));
        struct stat st;
        if (fstatat(trash.files.get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
            unlinkat(trash.info.get(), info.c_str(), 0);
            continue;
        }
        errno = 0;
        if (!writeWhole(fd.get(), text) || fsync(fd.get()) != 0) {
            const int error = errno ? errno : EIO;
            unlinkat(trash.info.get(), info.c_str(), 0);
            throw TrashRefusal("its restore information cannot be written: " + systemReason(error));
        }
        return candidate;
    }
    throw TrashRefusal("the trash holds too many items named \u201C" + base + "\u201D");
}

// A rename that never replaces what is there; where the file system cannot promise that, a plain
// one, as the name was found free and is held by its info file.
int renameNoReplace(int from, const std::string &name, int to, const std::string &newName)
{
    if (renameat2(from, name.c_str(), to, newName.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    return renameat(from, name.c_str(), to, newName.c_str()) == 0 ? 0 : errno;
}

} // namespace

TrashedItem moveToTrash(const MeasuredItem &item)
{
    const ReachedItem parts = reachMeasured(item);
    const OpenedFolder &parent = parts.parent;
    const std::string path = (parts.folderPath == "/" ? "" : parts.folderPath) + "/" + parts.name;
    const std::time_t now = std::time(nullptr);
    // Renamed into the trash, or the errno value why not; its info file goes when it is not.
    const auto moveInto = [&](const TrashFolder &trash) -> std::pair<TrashedItem, int> {
        const std::string name = writeInfo(trash, parts.name, trashInfoText(path.substr(trash.baseLength), now));
        const std::string info = name + ".trashinfo";
        const int error = renameNoReplace(parent.folder.get(), parts.name, trash.files.get(), name);
        if (error)
            unlinkat(trash.info.get(), info.c_str(), 0);
        return {{trash.path + "/files/" + name, trash.path + "/info/" + info}, error};
    };
    auto [trashed, error] = moveInto(trashFor(parent, parts.folderPath));
    // A bind mount shows its file system's device but is a mount of its own: its own top holds
    // the trash it can be renamed into.
    if (error == EXDEV)
        std::tie(trashed, error) = moveInto(mountTrashFor(parent, parts.folderPath));
    if (error)
        throw TrashRefusal(systemReason(error));
    return trashed;
}

} // namespace platform
