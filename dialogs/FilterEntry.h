#pragma once

#include <QString>

#include <string>
#include <string_view>

// The editor's two columns of a Name=Patterns entry.
enum FilterColumn { kNameColumn = 0, kPatternsColumn = 1 };

// The bytes a loaded entry shows in a column, split as the engine splits it, except that an
// entry without "=" shows its whole text as patterns, so nothing of it is hidden.
std::string_view loadedCellBytes(std::string_view entry, int column);

// A cell's text for bytes, and the bytes written for a text the user typed.
QString cellTextOf(std::string_view bytes);
std::string bytesOfCellText(const QString &text);
