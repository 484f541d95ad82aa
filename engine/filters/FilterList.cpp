/*
 * Splits and builds "Name=Patterns" entries and compares names through a case-folded key. It also
 * turns a list into the file's line text and back.
 */
#include "engine/filters/FilterList.h"

#include "engine/filters/Utf8.h"

#include <QString>

namespace {

std::size_t nameEnd(std::string_view entry)
{
    // The first "=" splits the entry, so a name never holds "=" but its patterns may: "A=b=c"
    // gives name "A" and patterns "b=c".
    return entry.find('=');
}

QString textOf(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

std::string_view FilterName(std::string_view entry)
{
    return hasFilterName(entry) ? entry.substr(0, nameEnd(entry)) : std::string_view();
}

std::string_view filterPatterns(std::string_view entry)
{
    return hasFilterName(entry) ? entry.substr(nameEnd(entry) + 1) : std::string_view();
}

bool hasFilterName(std::string_view entry)
{
    return nameEnd(entry) != std::string_view::npos;
}

std::string makeFilterEntry(std::string_view name, std::string_view patterns)
{
    std::string entry;
    entry.reserve(name.size() + 1 + patterns.size());
    entry.append(name).append(1, '=').append(patterns);
    return entry;
}

bool sameFilterName(std::string_view a, std::string_view b)
{
    // Identical bytes are settled at once, without building two keys.
    return a == b || filterNameKey(a) == filterNameKey(b);
}

std::string filterNameKey(std::string_view name)
{
    // The tag keeps a text's folded bytes apart from the same bytes of a name that is not text.
    if (!isWellFormedUtf8(name))
        return std::string(1, 'b').append(name);
    // For example, "JPG" and "jpg" both give "tjpg".
    return 't' + textOf(name).toCaseFolded().toStdString();
}

int findFilter(const FilterEntries &entries, std::string_view name)
{
    // A linear scan where the first match wins, so a later entry with a clashing name is never
    // found.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (sameFilterName(FilterName(entries[i]), name))
            return static_cast<int>(i);
    }
    return -1;
}

FilterEntries parseFilterText(const QByteArray &text)
{
    FilterEntries entries;
    const qsizetype end = text.size();
    qsizetype start = 0;
    while (start < end) {
        qsizetype stop = start;
        while (stop < end && text[stop] != '\r' && text[stop] != '\n')
            ++stop;
        entries.emplace_back(text.constData() + start, static_cast<std::size_t>(stop - start));
        // CR LF counts as one break, and a lone CR or LF ends a line by itself. "a\r\n\nb" gives
        // "a", "", "b". A break at the very end leaves start at end, so no empty entry follows.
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
        text.append("\r\n");
    }
    return text;
}
