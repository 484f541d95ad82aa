#pragma once

#include <QString>

#include <vector>

// What the filter file can keep: every entry on a line of its own, found by its name.

// Why a cell may not hold text, or an empty text when it may: a line break or NUL would split or
// cut the entry when the file is read again.
QString whyCellTextRefused(const QString &text);

// One row of the editor that will be kept, with its number as the user sees it (from 1).
struct FilterRow {
    int number;
    QString name;
    QString patterns;
};

// Why the rows cannot be kept as they stand, or an empty text when they can: a cell refused as
// above, patterns without a name, or two names equal but for letter case (empty names too), of
// which the second could never be chosen.
QString whyFilterRowsRefused(const std::vector<FilterRow> &rows);
