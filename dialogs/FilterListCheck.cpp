#include "dialogs/FilterListCheck.h"

#include <QCoreApplication>
#include <QHash>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TfrmEditFileFilters", text);
}

} // namespace

QString whyCellTextRefused(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return tr("A filter cannot contain a line break: the filter file keeps one filter a line.");
        if (c == QChar(0))
            return tr("A filter cannot contain a NUL character: the filter file ends at it.");
    }
    return {};
}

QString whyFilterRowsRefused(const std::vector<FilterRow> &rows)
{
    QHash<QString, const FilterRow *> byName;
    byName.reserve(static_cast<qsizetype>(rows.size()));
    for (const FilterRow &row : rows) {
        QString reason = whyCellTextRefused(row.name);
        if (reason.isEmpty())
            reason = whyCellTextRefused(row.patterns);
        if (!reason.isEmpty())
            return tr("Filter %1: %2").arg(row.number).arg(reason);
        if (row.name.isEmpty() && !row.patterns.isEmpty())
            return tr("Filter %1 has patterns but no name; give it a name or delete it.").arg(row.number);
        const FilterRow *&first = byName[row.name.toCaseFolded()];
        if (first)
            return tr("Filters %1 and %2 are both named \"%3\"; choosing either uses the patterns of the first. "
                      "Rename one of them.")
                .arg(first->number)
                .arg(row.number)
                .arg(row.name);
        first = &row;
    }
    return {};
}
