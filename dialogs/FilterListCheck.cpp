/*
 * Holds the filter editor's checks, each returning an empty text when nothing is wrong. One check
 * covers a single cell's text, another a name's text, another a new name against existing entries.
 * The last covers a whole list of rows and gives the first problem with its row number and column.
 * Messages are translated under the editor's context.
 */
#include "dialogs/FilterListCheck.h"

#include "dialogs/FilterEntry.h"
#include "engine/filters/FilterList.h"

#include <QCoreApplication>

#include <string_view>
#include <unordered_map>

namespace {

// The editor's context lets these messages share its translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("TfrmEditFileFilters", text);
}

bool holdsLineBreak(std::string_view bytes)
{
    // Both CR and LF count as line breaks.
    return bytes.find_first_of("\r\n") != std::string_view::npos;
}

QString lineBreakRefused()
{
    return tr("A filter cannot contain a line break: the filter file keeps one filter a line.");
}

} // namespace

QString whyCellTextRefused(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ? lineBreakRefused() : QString();
}

QString whyNameTextRefused(const QString &name, bool rowHasPatterns)
{
    if (const QString reason = whyCellTextRefused(name); !reason.isEmpty())
        return reason;
    if (name.contains(QLatin1Char('=')))
        return tr("A filter name cannot contain \"=\": it separates the name from the patterns.");
    // Example: "*.txt" is refused as a name only in a row with empty patterns; with patterns
    // beside it, it is accepted.
    if (!rowHasPatterns && (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))))
        return tr("\"%1\" looks like patterns: type the filter's name here and its patterns in the Filter column.")
            .arg(name);
    return {};
}

QString nameTakenMessage(int number, const QString &shown)
{
    return tr("Filter %1 is already named \"%2\"; names must differ in more than letter case.").arg(number).arg(shown);
}

QString whyNewFilterNameRefused(const QString &name, const std::vector<std::string> &entries)
{
    // A new filter always comes with patterns, so only the line break and "=" rules can refuse
    // here.
    if (const QString reason = whyNameTextRefused(name, true); !reason.isEmpty())
        return reason;
    const std::string bytes = bytesOfCellText(name);
    if (bytes.empty())
        return tr("A filter needs a name.");
    // A negative result means the name is free; a found index 0 is reported as "Filter 1".
    const int taken = findFilter(entries, bytes);
    // The existing entry's own name is shown, so the user sees the letter-case variant that
    // clashes.
    return taken < 0 ? QString() : nameTakenMessage(taken + 1, cellTextOf(FilterName(entries[static_cast<std::size_t>(taken)])));
}

FilterRowsProblem whyFilterRowsRefused(const std::vector<FilterRow> &rows)
{
    std::unordered_map<std::string, const FilterRow *> byName;
    byName.reserve(rows.size());
    for (const FilterRow &row : rows) {
        // The first problem ends the scan. Line breaks are checked before names, and the name
        // column is pointed at when both cells hold one.
        if (holdsLineBreak(row.name) || holdsLineBreak(row.patterns)) {
            const int column = holdsLineBreak(row.name) ? kNameColumn : kPatternsColumn;
            return {tr("Filter %1: %2").arg(row.number).arg(lineBreakRefused()), row.number, column};
        }
        if (row.name.empty()) {
            // A row blank in both cells is skipped, as the editor drops it.
            if (row.patterns.empty())
                continue;
            return {tr("Filter %1 has patterns but no name; give it a name or delete it.").arg(row.number),
                    row.number, kNameColumn};
        }
        // The slot for a new key starts null and is filled with this row below. Example: "Docs" in
        // filter 2 and "docs" in filter 5 are reported as filters 2 and 5, with the cursor on
        // filter 5's name.
        const FilterRow *&first = byName[filterNameKey(row.name)];
        if (first)
            return {tr("Filters %1 and %2 are both named \"%3\"; choosing either uses the patterns of the first. "
                       "Rename one of them.")
                        .arg(first->number)
                        .arg(row.number)
                        .arg(cellTextOf(row.name)),
                    row.number, kNameColumn};
        first = &row;
    }
    // An empty problem means the list can be kept.
    return {};
}
