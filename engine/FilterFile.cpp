#include "engine/FilterFile.h"

#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace {

QString backupPath(const QString &path, int number)
{
    return path + QLatin1Char('~') + (number == 1 ? QString() : QString::number(number));
}

// Numbered backups rather than a merge: each is exactly a list someone saved, so nothing is
// guessed about which of two versions deleted or renamed an entry, and none is lost.
void keepBackup(const QString &path, const QByteArray &content)
{
    for (int number = 1;; ++number) {
        const QString backup = backupPath(path, number);
        std::optional<QByteArray> kept;
        try {
            kept = platform::readRegularFile(backup, kFilterFileMaxSize);
        } catch (const std::runtime_error &) {
            continue; // something else by that name, never written over
        }
        if (kept == content)
            return;
        if (!kept) {
            platform::writeFileAtomically(backup, content);
            return;
        }
    }
}

} // namespace

QString filterFilePath()
{
    // Named here, not taken from the application's name: the window and the report share it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/dirweight/DirweightFilters.txt");
}

FilterEntries loadFilterFile(const QString &path)
{
    return readFilterFile(path).entries;
}

void writeFilterFile(const QString &path, const FilterEntries &entries)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::writeFileAtomically(path, filterText(entries));
}

FilterFileSnapshot readFilterFile(const QString &path)
{
    FilterFileSnapshot snapshot;
    snapshot.path = path;
    snapshot.content = platform::readRegularFile(path, kFilterFileMaxSize);
    if (snapshot.content)
        snapshot.entries = parseFilterText(*snapshot.content);
    snapshot.readable = true;
    return snapshot;
}

void saveFilterFile(FilterFileSnapshot &snapshot, const FilterEntries &entries)
{
    if (entries == snapshot.entries)
        return;
    if (!snapshot.readable)
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". It could not be read, so it is not "
                                                "written over.")
                                     .arg(snapshot.path)
                                     .toStdString());
    const QString folder = QFileInfo(snapshot.path).absolutePath();
    QDir().mkpath(folder);
    const platform::FolderLock turn(folder);
    const QByteArray text = filterText(entries);
    const std::optional<QByteArray> onDisk = platform::readRegularFile(snapshot.path, kFilterFileMaxSize);
    if (onDisk != text) {
        if (onDisk && onDisk != snapshot.content)
            keepBackup(snapshot.path, *onDisk);
        platform::writeFileAtomically(snapshot.path, text);
    }
    snapshot.content = text;
    snapshot.entries = entries;
}
