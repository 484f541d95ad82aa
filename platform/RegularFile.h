#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform {

// A regular file opened for reading, or why it was not: the errno of a failed look or open, or
// what the path names instead ("a folder", "a FIFO", "a socket", "a device"); the size it had
// when opened.
struct OpenedRegularFile {
    int fd = -1;
    int error = 0;
    const char *instead = nullptr;
    std::int64_t size = 0;
};

// Opens the regular file at path (or the one a link leads to) for reading without ever waiting:
// anything else is refused before it is opened, so a FIFO without a writer or a device is never
// opened, and the open itself does not block should something take the file's place meanwhile.
// The caller closes fd.
OpenedRegularFile openRegularFile(const char *path);

// Whether standard input is open. A program asks before it opens anything: the first descriptor
// opened takes the place of a closed standard input, and reading "standard input" would then read
// that.
bool isStandardInputOpen();

// The whole content of the file at path, or nothing when no file is there. Only a regular file
// (or a link to one) of at most maxSize bytes is read; anything else, like a file that cannot be
// opened or read, throws std::runtime_error "Cannot open file "<path>". <reason>". A FIFO is
// refused before it is opened, so no open ever waits for a writer.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxSize);

} // namespace platform
