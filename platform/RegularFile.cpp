/*
 * Opens a file for reading only after stat shows it is regular, then checks again with fstat on
 * the descriptor. A FIFO or device is thus refused without being opened, and one put in its place
 * meanwhile is still caught. readRegularFile turns the outcome into an empty result or an
 * exception with a message, and holds the descriptor in OpenFile so it closes on every exit. It
 * then reads until end of file within maxSize.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

[[noreturn]] void refuse(const QString &path, const QString &reason)
{
    throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason).toStdString());
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

const char *whatInstead(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    // Anything that is not a folder, FIFO or socket, character and block devices among them, is
    // reported as a device.
    return "a device";
}

QString whyNotRegular(const char *instead)
{
    // The comparison matches the very text whatInstead returns for a folder.
    if (std::strcmp(instead, "a folder") == 0)
        return QStringLiteral("It is a folder, not a file.");
    return QStringLiteral("It is %1, not a regular file.").arg(QLatin1String(instead));
}

class OpenFile {
public:
    explicit OpenFile(int fd)
        : m_fd(fd)
    {
    }
    ~OpenFile() { ::close(m_fd); }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

OpenedRegularFile openRegularFile(const char *path)
{
    struct stat before {};
    if (::stat(path, &before) != 0)
        return {-1, errno, nullptr, 0};
    if (!S_ISREG(before.st_mode))
        return {-1, 0, whatInstead(before.st_mode), 0};
    // Non-blocking all the same: something else may take the file's place after the stat.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {-1, errno, nullptr, 0};
    struct stat opened {};
    OpenedRegularFile result{fd, 0, nullptr, 0};
    // On any failure after the open, the descriptor is closed and fd is -1, so the caller closes
    // only a descriptor it is given.
    if (::fstat(fd, &opened) != 0)
        result = {-1, errno, nullptr, 0};
    else if (!S_ISREG(opened.st_mode))
        result = {-1, 0, whatInstead(opened.st_mode), 0};
    else
        result.size = opened.st_size;
    if (result.fd < 0)
        ::close(fd);
    return result;
}

bool isStandardInputOpen()
{
    // F_GETFD fails on a descriptor that is not open.
    return ::fcntl(STDIN_FILENO, F_GETFD) != -1;
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxSize)
{
    const OpenedRegularFile opened = openRegularFile(QFile::encodeName(path).constData());
    // A missing file or path part means nothing is there, which is answered with no value rather
    // than an exception.
    if (opened.error == ENOENT || opened.error == ENOTDIR)
        return std::nullopt;
    if (opened.instead)
        refuse(path, whyNotRegular(opened.instead));
    if (opened.fd < 0)
        refuse(path, systemReason(opened.error));
    const OpenFile file(opened.fd);
    // The size is shown in whole MiB, rounded down: 1.5 MiB shows as 1.
    const QString tooLarge = QStringLiteral("The file is larger than %1 MiB.").arg(maxSize / (1024 * 1024));
    if (opened.size > maxSize)
        refuse(path, tooLarge);

    // Read until the end rather than trusting st_size: the file may grow meanwhile.
    QByteArray content(static_cast<qsizetype>(opened.size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == content.size()) {
            if (content.size() > maxSize)
                refuse(path, tooLarge);
            // Growth is capped at maxSize + 1; once a buffer of that size is full, the check above
            // refuses the file.
            content.resize(std::min<qsizetype>(content.size() * 2, maxSize + 1));
        }
        const ssize_t got = ::read(file.fd(), content.data() + filled, static_cast<size_t>(content.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            refuse(path, systemReason(errno));
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxSize)
        refuse(path, tooLarge);
    content.truncate(filled);
    return content;
}

} // namespace platform
