#include "engine/FilterFile.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <stdexcept>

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
    const QByteArray text = filterText(entries);
    const std::optional<QByteArray> onDisk = platform::readRegularFile(snapshot.path, kFilterFileMaxSize);
    if (onDisk != text) {
        if (onDisk && onDisk != snapshot.content)
            platform::writeFileAtomically(snapshot.path + QLatin1Char('~'), *onDisk);
        writeFilterFile(snapshot.path, entries);
    }
    snapshot.content = text;
    snapshot.entries = entries;
}
