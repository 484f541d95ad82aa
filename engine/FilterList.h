#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

// Filters are "Name=Patterns" entries: the name is the text before the first "=", the patterns
// everything after it; an entry without "=" has an empty name and no patterns.
using FilterEntries = std::vector<std::string>;

std::string_view FilterName(std::string_view entry);
std::string_view filterPatterns(std::string_view entry);

// The index of the first entry named name, letter case not regarded; -1 when there is none.
int findFilter(const FilterEntries &entries, std::string_view name);

// The filter file's text: one entry a line; a line ends at CR LF, LF or CR, a NUL byte ends the
// text, a line break after the last line adds no entry.
FilterEntries parseFilterText(const QByteArray &text);
// Every entry followed by CR LF; an empty list gives an empty text.
QByteArray filterText(const FilterEntries &entries);

// Where the filters are kept: DirweightFilters.txt in the user's configuration folder.
QString filterFilePath();

// The largest filter file read: far more filters than anyone keeps, and a file that a text
// editor mangled into millions of lines is refused instead of holding up the start.
constexpr qint64 kFilterFileMaxSize = 16 * 1024 * 1024;

// Reads the filter file; a missing file gives no entries. Throws when it exists but cannot be
// read, is not a regular file or is larger than kFilterFileMaxSize.
FilterEntries loadFilterFile(const QString &path);
// Replaces the filter file whole, or throws and leaves the old one as it was.
void writeFilterFile(const QString &path, const FilterEntries &entries);
