#include "engine/filters/FilterBackups.h"

#include "engine/filters/FilterFile.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

const QLatin1String Mark(".backup-");

// The number of the backup named name of the file named fileName; 0 for any other name. At most
// 18 digits, so the next number cannot overflow, and no leading zero, so each number has one name.
qint64 backupNumber(const QString &name, const QString &fileName)
{
    if (!name.startsWith(fileName + Mark))
        return 0;
    const QStringView digits = QStringView(name).mid(fileName.size() + Mark.size());
    if (digits.isEmpty() || digits.size() > 18 || digits.front() == u'0')
        return 0;
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    return digits.toLongLong();
}

// The numbers of the backups beside the file at path, newest first. The folder is listed, not
// probed name by name, so the choice ends whatever the file system answers for a name.
std::vector<qint64> backupNumbers(const QString &path)
{
    const QFileInfo file(path);
    std::vector<qint64> numbers;
    const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QString &name : file.absoluteDir().entryList(everything, QDir::Unsorted)) {
        if (const qint64 number = backupNumber(name, file.fileName()); number > 0)
            numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end(), std::greater<>());
    return numbers;
}

bool holds(const QString &backup, const QByteArray &content)
{
    try {
        return platform::readRegularFile(backup, kFilterFileMaxSize) == content;
    } catch (const std::runtime_error &) {
        return false; // not a backup that can be read: never compared, never written over
    }
}

} // namespace

QString filterBackupPath(const QString &path, qint64 number)
{
    return path + Mark + QString::number(number);
}

void keepFilterBackup(const QString &path, const QByteArray &content)
{
    const std::vector<qint64> numbers = backupNumbers(path);
    if (std::any_of(numbers.begin(), numbers.end(), [&](qint64 n) { return holds(filterBackupPath(path, n), content); }))
        return;
    platform::writeNewFile(filterBackupPath(path, numbers.empty() ? 1 : numbers.front() + 1), content);
    // Only backups go, and only regular files among them; one that stays does no harm.
    for (std::size_t i = kFilterBackupsKept - 1; i < numbers.size(); ++i) {
        const QFileInfo old(filterBackupPath(path, numbers[i]));
        if (old.isFile() && !old.isSymLink())
            QFile::remove(old.filePath());
    }
}
