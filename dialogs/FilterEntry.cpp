#include "dialogs/FilterEntry.h"

#include <QFile>

FilterEntryText splitFilterEntry(const QByteArray &entry)
{
    const qsizetype separator = entry.indexOf('=');
    if (separator < 0)
        return {QString(), QFile::decodeName(entry)};
    return {QFile::decodeName(entry.left(separator)), QFile::decodeName(entry.mid(separator + 1))};
}

std::string joinFilterEntry(const QString &name, const QString &patterns)
{
    return (QFile::encodeName(name) + '=' + QFile::encodeName(patterns)).toStdString();
}
