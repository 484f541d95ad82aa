/*
 * Converts between the bytes of a loaded filter entry and the editor's cells. Cell text and bytes
 * both use the file-name encoding, as paths do.
 */
#include "dialogs/FilterEntry.h"

#include "engine/filters/FilterList.h"

#include <QFile>

std::string_view loadedCellBytes(std::string_view entry, int column)
{
    if (column == kNameColumn)
        return FilterName(entry);
    return hasFilterName(entry) ? filterPatterns(entry) : entry;
}

QString cellTextOf(std::string_view bytes)
{
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string bytesOfCellText(const QString &text)
{
    return QFile::encodeName(text).toStdString();
}
