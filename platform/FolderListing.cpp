/*
 * Lists the folder names directly inside a path by reading its entries with readdir and skipping
 * "." and "..". The listing's own type is used when it says folder; a link or an unknown type is
 * settled by a stat relative to the directory's descriptor, which follows links.
 */
#include "platform/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform {

std::vector<std::string> listSubfolders(const char *path)
{
    std::vector<std::string> names;
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return names;
    // Once fdopendir succeeds, the stream owns fd and closedir closes it, so fd is closed by hand
    // only when fdopendir fails.
    DIR *dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return names;
    }
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A stat reads the inode, never the contents, and follows a link to its target.
            struct stat st;
            folder = fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder)
            names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

} // namespace platform
