/*
 * Turns measuring options into two texts. keyText gives one stable line per option in effect, and
 * sizeKey appends it after a NUL to the filter to key cached totals. description gives a line for
 * people, joined by middle dots. Both pass the skip patterns through normalizedSkip, so patterns
 * that differ only in empty pieces give the same text.
 */
#include "engine/request/MeasureOptions.h"

#include "engine/filters/Matcher.h"

#include <vector>

namespace {

void append(std::string &text, std::string_view separator, std::string_view item)
{
    // A separator goes only between items, never before the first one.
    if (!text.empty())
        text += separator;
    text += item;
}

} // namespace

std::string normalizedSkip(std::string_view patterns)
{
    std::vector<std::string> pieces;
    split(patterns, ";", pieces);
    std::string joined;
    for (const std::string &piece : pieces) {
        const std::string_view trimmed = trimControlAndBlank(piece);
        // Empty pieces are dropped, so "a;;b" gives "a;b".
        if (!trimmed.empty())
            append(joined, ";", trimmed);
    }
    return joined;
}

bool MeasureOptions::isDefault() const
{
    // Default means that no option is in effect, so keyText has nothing to write.
    return keyText().empty();
}

std::string MeasureOptions::keyText() const
{
    std::string text;
    if (oneFileSystem)
        append(text, "\n", "one-file-system");
    if (diskUsage)
        append(text, "\n", "disk-usage");
    if (linksOnce)
        append(text, "\n", "links-once");
    if (const std::string patterns = normalizedSkip(skip); !patterns.empty())
        append(text, "\n", "skip=" + patterns);
    return text;
}

std::string MeasureOptions::description() const
{
    constexpr std::string_view dot = " \u00B7 ";
    std::string text;
    if (oneFileSystem)
        append(text, dot, "one file system");
    if (const std::string patterns = normalizedSkip(skip); !patterns.empty())
        append(text, dot, "skipping " + patterns);
    if (diskUsage)
        append(text, dot, "disk usage");
    if (linksOnce)
        append(text, dot, "hard links once");
    return text;
}

std::string sizeKey(std::string_view filter, const MeasureOptions &options)
{
    std::string key(filter);
    const std::string text = options.keyText();
    if (!text.empty()) {
        // The NUL keeps the filter apart from the options text in the key.
        key += '\0';
        key += text;
    }
    return key;
}
