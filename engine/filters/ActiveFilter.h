#pragma once

#include "engine/filters/FilterList.h"

#include <QString>

#include <string>
#include <string_view>

// A filter as a scan uses it: the name shown in the title and the patterns matched, and the
// name's exact bytes, which the text does not keep where they are not UTF-8.
struct ActiveFilter {
    QString name;
    std::string patterns;
    std::string nameBytes;
};

// The filter at a position of the filter menu: 0 is all files, k is entry k - 1, and a position
// outside the list counts as all files. The patterns are those of the first entry that bears
// the chosen entry's name.
ActiveFilter filterAtPosition(const FilterEntries &entries, int position);

// An entry's name as the user sees it.
QString filterNameText(std::string_view entry);
