/*
 * Writes a buffer in full, calling write or pwrite again after a short write or a signal until no
 * bytes are left.
 */
#include "platform/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

int writeAll(int fd, std::string_view bytes, long long offset)
{
    while (!bytes.empty()) {
        const ssize_t written = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                                           : ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would loop forever, so it stops with EIO.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        // pwrite leaves the file position alone, so the offset is moved forward here.
        if (offset >= 0)
            offset += written;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

} // namespace platform
