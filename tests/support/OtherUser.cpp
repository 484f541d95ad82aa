/*
 * Runs test work as user nobody when the tests run as root. asNobody forks, the child drops root
 * through becomeNobody and exits with work's result, and the parent waits for that status;
 * whyNobodyCannotReach and ReachableCopy use it to test access.
 */
#include "OtherUser.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr uid_t Nobody = 65534;
}

bool becomeNobody()
{
    if (geteuid() != 0)
        return true;
    // The groups and group id must change while still root; setuid comes last because it gives
    // root up.
    return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0;
}

int asNobody(const std::function<int()> &work)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(becomeNobody() ? work() : 98);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString whyNobodyCannotReach(const std::string &path, int mode)
{
    if (geteuid() != 0)
        return {};
    // The child exits with access's errno, so the parent reads the reason from the exit status.
    const int error = asNobody([&] { return access(path.c_str(), mode) == 0 ? 0 : errno; });
    if (error == 0)
        return {};
    return QStringLiteral("user nobody cannot reach %1: %2")
        .arg(QFile::decodeName(QByteArray::fromStdString(path)), QString::fromLocal8Bit(std::strerror(error)));
}

ReachableCopy::ReachableCopy(const QString &program)
    : m_program(program)
{
    if (geteuid() != 0)
        return;
    m_program = m_dir.filePath(QFileInfo(program).fileName());
    // Both modes are set explicitly so that nobody can enter the folder and run the copy.
    if (!m_dir.isValid() || !QFile::copy(program, m_program)
        || chmod(QFile::encodeName(m_dir.path()).constData(), 0755) != 0
        || chmod(QFile::encodeName(m_program).constData(), 0755) != 0) {
        m_whyNot = QStringLiteral("cannot copy %1 to a temporary folder").arg(program);
        return;
    }
    m_whyNot = whyNobodyCannotReach(QFile::encodeName(m_program).toStdString(), X_OK);
}

QString ReachableCopy::folder() const
{
    return QFileInfo(m_program).absolutePath();
}
