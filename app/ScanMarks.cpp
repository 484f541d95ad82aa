/*
 * Adds marks for unreadable folders to a bar's label and hint and to the scan's title lines. Each
 * function gives back its input unchanged when the count is zero.
 */
#include "app/ScanMarks.h"

#include "app/DeviceBars.h"

#include <QFile>

#include <cstring>

QString markedBarLabel(const ScanBar &bar)
{
    return bar.unreadable.count > 0 ? bar.label + QStringLiteral(" (unreadable parts)") : bar.label;
}

QString unreadableHint(const ScanBar &bar)
{
    if (bar.unreadable.count <= 0)
        return {};
    QStringList lines{QStringLiteral("Could not be read:")};
    // Only the places kept in first are listed, each with the system's text for its error number.
    for (const Unreadable::Place &place : bar.unreadable.first)
        lines << QFile::decodeName(QByteArray::fromStdString(place.path)) + QStringLiteral(": ")
                     + QString::fromLocal8Bit(std::strerror(place.error));
    // count can be larger than the number of places kept: a count of 12 with 5 kept adds "and 7
    // more".
    const auto more = bar.unreadable.count - static_cast<std::int64_t>(bar.unreadable.first.size());
    if (more > 0)
        lines << QStringLiteral("and %1 more").arg(more);
    return lines.join(QLatin1Char('\n'));
}

QString barHint(const ScanBar &bar)
{
    QStringList lines;
    // Empty parts are skipped, so the hint has no blank lines and is empty when both parts are.
    for (const QString &part : {otherFileSystemNote(bar), unreadableHint(bar)}) {
        if (!part.isEmpty())
            lines << part;
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList markedTitle(const ScanResult &result)
{
    QStringList title = result.title;
    // After the path, the filter and the total; before "Cancelled".
    constexpr qsizetype AfterTotal = 3;
    // A title shorter than three lines is returned unchanged; with exactly three lines, the new
    // line goes at the end.
    if (result.unreadable.count > 0 && title.size() >= AfterTotal)
        title.insert(AfterTotal, QStringLiteral("Some folders could not be read: %1").arg(result.unreadable.count));
    return title;
}
