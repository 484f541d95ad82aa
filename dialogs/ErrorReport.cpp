/*
 * Joins the program version, the system description, the name of the operation entered last and
 * the failure's message into one report text.
 */
#include "dialogs/ErrorReport.h"

#include "dialogs/Version.h"

QString buildErrorReport(const QString &osDescription, const char *lastFunctionName, const QString &message)
{
    const QString lineBreak = QStringLiteral("\r\n");
    return QStringLiteral(DIRWEIGHT_VERSION ":") + osDescription + lineBreak
        + QString::fromUtf8(lastFunctionName ? lastFunctionName : "") + lineBreak + message;
}
