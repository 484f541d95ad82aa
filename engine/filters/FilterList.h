#pragma once

#include <QByteArray>

#include <string>
#include <string_view>
#include <vector>

// Filters are "Name=Patterns" entries: the name is the text before the first "=", the patterns
// everything after it; an entry without "=" has an empty name and no patterns.
using FilterEntries = std::vector<std::string>;

std::string_view FilterName(std::string_view entry);
std::string_view filterPatterns(std::string_view entry);
bool hasFilterName(std::string_view entry);
std::string makeFilterEntry(std::string_view name, std::string_view patterns);

// Names compare without regard to letter case. Case is only known for text: a name that is not
// UTF-8 would decode to replacement characters equal to those of any other such name, so it
// compares byte for byte.
bool sameFilterName(std::string_view a, std::string_view b);
// Equal for two names exactly when sameFilterName says they are the same, for finding clashes
// in a long list at once.
std::string filterNameKey(std::string_view name);

// The index of the first entry named name (see sameFilterName); -1 when there is none.
int findFilter(const FilterEntries &entries, std::string_view name);

// The filter file's text: one entry a line; a line ends at CR LF, LF or CR, a line break after
// the last line adds no entry. Every other byte, NUL included, belongs to its entry, so a list
// read and written again loses nothing.
FilterEntries parseFilterText(const QByteArray &text);
// Every entry followed by CR LF; an empty list gives an empty text.
QByteArray filterText(const FilterEntries &entries);
