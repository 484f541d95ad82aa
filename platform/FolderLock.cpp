/*
 * Opens the folder read-only and takes an exclusive flock on it, trying again when a signal breaks
 * the wait; the lock lasts as long as the descriptor stays open.
 */
#include "platform/FolderLock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FolderLock::FolderLock(const QString &folder)
    : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd < 0)
        return;
    int result = 0;
    do
        result = ::flock(m_fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // also releases the lock
}

} // namespace platform
