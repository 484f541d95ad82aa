#include "platform/MountPoint.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

// A field of mountinfo with its octal escapes (\040 for a blank, say) undone.
std::string unescaped(std::string_view field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

bool leads(std::string_view top, std::string_view path)
{
    return top == "/" || (path.starts_with(top) && (path.size() == top.size() || path[top.size()] == '/'));
}

} // namespace

std::string mountPointOf(int fd, std::string_view path)
{
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0)
        return {};
    const bool byId = (sx.stx_mask & STATX_MNT_ID) != 0;
    const std::string device = std::to_string(sx.stx_dev_major) + ":" + std::to_string(sx.stx_dev_minor);
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    std::string found;
    // Without mount ids, the deepest mount of the folder's device above it; a later one of the
    // same place lies over an earlier one.
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point;
        if (!(fields >> id >> parent >> numbers >> root >> point))
            continue;
        const std::string top = unescaped(point);
        if (byId) {
            if (id == std::to_string(sx.stx_mnt_id))
                found = top;
        } else if (numbers == device && leads(top, path) && top.size() >= found.size()) {
            found = top;
        }
    }
    return leads(found, path) ? found : std::string();
}

} // namespace platform
