#include "platform/AtomicFile.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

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

} // namespace platform
