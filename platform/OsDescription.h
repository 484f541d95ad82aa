#pragma once

#include "platform/OsVersion.h"

#include <string>

// "<name> Version <major>.<minor> (Build <build>)". Platform ids 1 and 2 take the name from the
// Windows table (empty for versions it does not know); any other id takes the record's own
// name, and "Unknown OS" when it has none.
std::string describeOsVersion(const platform::OsVersionRecord &record);

// The description of the running system, for the error report. Records "GetOSVersion".
std::string GetOSVersion();
