#include "platform/AtomicFile.h"

#include "platform/WriteAll.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void writeFileAtomically(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    // An uncommitted QSaveFile removes its temporary file when it goes.
    auto refuse = [&path](const QString &reason) {
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason).toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        refuse(file.errorString());
    if (file.write(content) != content.size() || !file.flush())
        refuse(file.errorString());
    // QSaveFile's own sync ignores failures; the data must be on the disk before the rename.
    if (::fsync(file.handle()) != 0)
        refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit())
        refuse(file.errorString());
}

void writeNewFile(const QString &path, const QByteArray &content)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    const auto refuse = [&](int error) {
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(error)))
                                     .toStdString());
    };
    if (fd < 0)
        refuse(errno);
    int error = writeAll(fd, std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        // Made by this call, so removing it takes nothing from anyone.
        ::unlink(name.constData());
        refuse(error);
    }
}

} // namespace platform
