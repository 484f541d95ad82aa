/*
 * Finds, reads and writes the filter file. readFilterFile keeps a snapshot of the path, the bytes
 * read and the parsed entries. saveFilterFile later compares that snapshot with the new list and
 * with the disk, while holding a folder lock. From that it decides whether to write, and whether
 * the version on disk must be kept as a backup first. loadFilterFile and writeFilterFile read and
 * write without a snapshot.
 */
#include "engine/filters/FilterFile.h"

#include "engine/filters/FilterBackups.h"
#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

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
    // This is reached only when readRegularFile returned without throwing, so a snapshot that was
    // never filled in keeps readable false.
    snapshot.readable = true;
    return snapshot;
}

void saveFilterFile(FilterFileSnapshot &snapshot, const FilterEntries &entries)
{
    // An unchanged list returns before any lock, read or write, so a save that changes nothing
    // never touches the disk.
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
        // A backup is made only when a file exists and differs from the bytes this snapshot read.
        // Replacing the snapshot's own version keeps nothing.
        if (onDisk && onDisk != snapshot.content)
            keepFilterBackup(snapshot.path, *onDisk);
        platform::writeFileAtomically(snapshot.path, text);
    }
    // The snapshot is updated only after a write succeeds or is not needed, so the next save
    // compares against what is now on disk.
    snapshot.content = text;
    snapshot.entries = entries;
}
