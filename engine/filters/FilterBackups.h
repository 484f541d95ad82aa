#pragma once

#include <QByteArray>
#include <QString>

// Versions of the filter file that a save found changed on disk and replaced are kept beside it
// as "<file>.backup-N", a name no editor gives its own backups; the highest N is the newest.
// Backups rather than a merge: each is exactly a list someone saved, so nothing is guessed about
// which of two versions deleted or renamed an entry.
constexpr int kFilterBackupsKept = 10;

QString filterBackupPath(const QString &path, qint64 number);

// Keeps content as the newest backup of the file at path unless a backup holds it already, and
// then removes all but the newest kFilterBackupsKept. Nothing else is ever written over or
// removed. Throws "Cannot create file ..." when the backup cannot be made.
void keepFilterBackup(const QString &path, const QByteArray &content);
