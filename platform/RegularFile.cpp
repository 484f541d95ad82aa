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

QString whyNotRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("It is a folder, not a file.");
    if (S_ISFIFO(mode))
        return QStringLiteral("It is a FIFO, not a regular file.");
    if (S_ISSOCK(mode))
        return QStringLiteral("It is a socket, not a regular file.");
    return QStringLiteral("It is a device, not a regular file.");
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

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxSize)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        refuse(path, systemReason(errno));
    }
    if (!S_ISREG(before.st_mode))
        refuse(path, whyNotRegular(before.st_mode));
    // Non-blocking all the same: something else may take the file's place after the stat.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        refuse(path, systemReason(errno));
    const OpenFile file(fd);
    struct stat opened {};
    if (::fstat(file.fd(), &opened) != 0)
        refuse(path, systemReason(errno));
    if (!S_ISREG(opened.st_mode))
        refuse(path, whyNotRegular(opened.st_mode));
    const QString tooLarge = QStringLiteral("The file is larger than %1 MiB.").arg(maxSize / (1024 * 1024));
    if (opened.st_size > maxSize)
        refuse(path, tooLarge);

    // Read until the end rather than trusting st_size: the file may grow meanwhile.
    QByteArray content(static_cast<qsizetype>(opened.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == content.size()) {
            if (content.size() > maxSize)
                refuse(path, tooLarge);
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
