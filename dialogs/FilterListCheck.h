#pragma once

#include <QString>

#include <string>
#include <vector>

// What the filter file can keep: every entry on a line of its own, found by its name.

// Why a cell may not hold text, or an empty text when it may: a line break would split the entry
// when the file is read again.
QString whyCellTextRefused(const QString &text);

// Why a name typed into a row may not be taken, or an empty text when it may: a cell refused as
// above, a "=" (it would end the name), or wildcards in a row that has no patterns yet, which
// are patterns typed into the wrong column.
QString whyNameTextRefused(const QString &name, bool rowHasPatterns);

// What refuses a name that filter number (from 1), named shown, already has.
QString nameTakenMessage(int number, const QString &shown);

// Why name may not be given to a new filter added to entries, or an empty text when it may: a
// name refused as above, no name at all, or a name another filter has (letter case not
// regarded).
QString whyNewFilterNameRefused(const QString &name, const std::vector<std::string> &entries);

// One row of the editor that will be kept, with its number as the user sees it (from 1) and the
// bytes of its cells as they will be written.
struct FilterRow {
    int number;
    std::string name;
    std::string patterns;
};

// Where the rows stand in the way, and why; no reason when they can be kept.
struct FilterRowsProblem {
    QString reason;
    int number = 0; // the row that must change
    int column = 0; // and its cell that must change
};

// A cell refused as above, patterns without a name, or two names the engine takes for one
// (letter case not regarded), of which the second could never be chosen. Blank rows, with
// neither name nor patterns, are kept and never clash with each other.
FilterRowsProblem whyFilterRowsRefused(const std::vector<FilterRow> &rows);
