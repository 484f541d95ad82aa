#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>

// What an ordinary user meets (a folder that cannot be read, a limit of processes) is tested as
// user nobody when the tests run as root, whom permissions do not bind, and as the user running
// them otherwise. A checkout may lie in a folder that nobody cannot enter (a home folder of mode
// 700, a clone under /root), so what nobody runs or reads must lie elsewhere.

// In a child process about to run as the other user: drops root's groups and becomes nobody;
// does nothing when not root. False when that failed.
bool becomeNobody();

// Runs work in a child process as nobody (as this user when not root). Returns what work
// returned, or -1 when the child did not end by itself.
int asNobody(const std::function<int()> &work);

// Why nobody cannot reach path with the access mode given (R_OK, X_OK...), for a skip; empty
// when it can, and always when not root.
QString whyNobodyCannotReach(const std::string &path, int mode);

// A copy of a program in a temporary folder that every user may enter, so nobody can run it
// whatever folder the build lies in. Not root: no copy is needed and the program itself is used.
class ReachableCopy {
public:
    explicit ReachableCopy(const QString &program);
    ReachableCopy(const ReachableCopy &) = delete;
    ReachableCopy &operator=(const ReachableCopy &) = delete;
    // The program to run, and the folder to run it in.
    QString program() const { return m_program; }
    QString folder() const;
    // Why nobody cannot run the copy (no temporary folder it may enter, one mounted noexec),
    // for a skip; empty when it can.
    QString whyNot() const { return m_whyNot; }

private:
    QTemporaryDir m_dir;
    QString m_program;
    QString m_whyNot;
};
