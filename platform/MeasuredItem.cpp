/*
 * Reaches an item again by its path. split separates folder and name, reach opens the folder
 * without following links and turns each failure into a TrashRefusal, and identityIn stats the
 * name unfollowed. measuredNow records both identities; reachMeasured compares them with fresh
 * ones.
 */
#include "platform/MeasuredItem.h"

#include "platform/TrashRefusal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

// The folder and name of path; the parent left unopened.
ReachedItem split(std::string path)
{
    // Trailing slashes go first, so "/a/b/" splits like "/a/b"; "/" keeps its slash, leaves an
    // empty name and is refused.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.find_last_of('/');
    // A slash at index 0 makes the root the folder: "/tmp" gives "/" and "tmp".
    ReachedItem parts{{}, slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
    if (slash == std::string::npos || parts.name.empty() || parts.name == "." || parts.name == "..")
        throw TrashRefusal("\u201C" + path + "\u201D does not name an item in a folder");
    return parts;
}

ReachedItem reach(const std::string &path)
{
    ReachedItem reached = split(path);
    reached.parent = openFolderNoFollow(reached.folderPath);
    const OpenedFolder &opened = reached.parent;
    switch (opened.error) {
    case 0:
        return reached;
    case ELOOP:
        throw TrashRefusal("it changed since it was measured: \u201C" + opened.failedAt + "\u201D is a symbolic link");
    case ENOENT:
    case ENOTDIR:
        throw TrashRefusal("it changed since it was measured: \u201C" + opened.failedAt + "\u201D is gone");
    default:
        throw TrashRefusal("\u201C" + opened.failedAt + "\u201D cannot be opened: " + systemReason(opened.error));
    }
}

// The identity of name in folder, a link not followed; throws when it is gone.
FolderId identityIn(int folder, const std::string &name)
{
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            throw TrashRefusal("it changed since it was measured: it is gone");
        throw TrashRefusal(systemReason(errno));
    }
    return {st.st_dev, st.st_ino};
}

} // namespace

MeasuredItem measuredNow(const std::string &path)
{
    const ReachedItem reached = reach(path);
    return {path, reached.parent.id, identityIn(reached.parent.folder.get(), reached.name)};
}

ReachedItem reachMeasured(const MeasuredItem &item)
{
    ReachedItem reached = reach(item.path);
    // Both must match: the same path now leading to another folder or another item is refused.
    if (reached.parent.id != item.folder || identityIn(reached.parent.folder.get(), reached.name) != item.item)
        throw TrashRefusal("it changed since it was measured");
    return reached;
}

} // namespace platform
