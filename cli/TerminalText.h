#pragma once

#include <string>
#include <string_view>

// text as it may reach a terminal: control characters (C0, DEL and C1), bytes that are not
// well-formed UTF-8 and the backslash become visible escapes ("\x1b", "\xff", "\\"), so a file
// name can neither steer the terminal nor break a line.
std::string escapedForTerminal(std::string_view text);
