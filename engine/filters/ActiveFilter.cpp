/*
 * Turns a menu position into the filter a scan uses; 0 or a position past the list gives all
 * files.
 */
#include "engine/filters/ActiveFilter.h"

ActiveFilter filterAtPosition(const FilterEntries &entries, int position)
{
    if (position <= 0 || static_cast<std::size_t>(position) > entries.size())
        return {QStringLiteral("All files"), "*", "All files"};
    const std::string_view name = FilterName(entries[static_cast<std::size_t>(position - 1)]);
    // Patterns come from the first entry bearing this name, while the shown name comes from the
    // chosen entry: position 3 reads entry 2.
    const std::string_view patterns = filterPatterns(entries[static_cast<std::size_t>(findFilter(entries, name))]);
    return {filterNameText(entries[static_cast<std::size_t>(position - 1)]), std::string(patterns), std::string(name)};
}

QString filterNameText(std::string_view entry)
{
    const std::string_view name = FilterName(entry);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}
