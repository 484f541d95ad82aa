#pragma once

#include <string>
#include <string_view>

// Appends text as a JSON string, quotes included. Quote, backslash and control characters (C0
// and DEL) are escaped; every other byte is copied as it is, so a name that is not UTF-8 keeps
// its bytes for a reader that takes them as they come, as the disk-usage tools' readers do.
void appendJsonString(std::string &out, std::string_view text);
