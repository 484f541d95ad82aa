/*
 * Splits "Name=Patterns" entries into name and patterns, finds an entry by name, and turns the
 * filter file's bytes into a list of entries and back. The path and whole-file read and write are
 * done here too, through readFilterFile and the atomic writer.
 */
#include "engine/FilterList.h"

#include "engine/FilterFile.h"
#include "engine/Utf8.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

std::string_view FilterName(std::string_view entry)
{
    // Only the first "=" splits: "Docs=*.txt=x" gives the name "Docs" and the patterns "*.txt=x".
    const std::size_t eq = entry.find('=');
    return eq == std::string_view::npos ? std::string_view() : entry.substr(0, eq);
}

std::string_view filterPatterns(std::string_view entry)
{
    const std::size_t eq = entry.find('=');
    return eq == std::string_view::npos ? std::string_view() : entry.substr(eq + 1);
}

int findFilter(const FilterEntries &entries, std::string_view name)
{
    // Letter case is only known for text: a name that is not UTF-8 would decode to replacement
    // characters that equal those of any other such name, so it compares byte for byte.
    const bool wantedIsText = isWellFormedUtf8(name);
    // Decoded even when the name is not UTF-8, but then only used when wantedIsText holds.
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view n = FilterName(entries[i]);
        // When both names are text they compare ignoring case; when either is not, they compare
        // byte for byte.
        const bool same = wantedIsText && isWellFormedUtf8(n)
                              ? QString::compare(QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size())), wanted,
                                                 Qt::CaseInsensitive) == 0
                              : n == name;
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

FilterEntries parseFilterText(const QByteArray &text)
{
    FilterEntries entries;
    // Bytes from the first NUL on are ignored: "a\0b" parses as the single entry "a".
    const qsizetype end = text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0');
    qsizetype start = 0;
    while (start < end) {
        qsizetype stop = start;
        // A line ends at CR or LF. For "a\r\nb\r", "a" ends at 1, the LF is skipped and "b" starts
        // at 4; the final CR leaves start at 6, the end, so no empty entry follows. An empty line
        // between two breaks, as in "a\n\nb", does give an empty entry.
        while (stop < end && text[stop] != '\r' && text[stop] != '\n')
            ++stop;
        entries.emplace_back(text.constData() + start, static_cast<std::size_t>(stop - start));
        if (stop < end && text[stop] == '\r' && stop + 1 < end && text[stop + 1] == '\n')
            ++stop;
        start = stop + 1;
    }
    return entries;
}

QByteArray filterText(const FilterEntries &entries)
{
    QByteArray text;
    for (const std::string &entry : entries) {
        text.append(entry.data(), static_cast<qsizetype>(entry.size()));
        // Each entry gets CR LF, so an entry without CR, LF or NUL reads back unchanged.
        text.append("\r\n");
    }
    return text;
}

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
    // The folder is created first, so the first save in a fresh configuration folder succeeds.
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::writeFileAtomically(path, filterText(entries));
}
