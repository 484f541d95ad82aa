#pragma once

#include <QString>

// The text the user copies into a bug report: the program version directly followed by the
// system description, then the operation entered last, then the failure's message, separated by
// CR LF. A null name counts as empty.
QString buildErrorReport(const QString &osDescription, const char *lastFunctionName, const QString &message);
