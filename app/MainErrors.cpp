/*
 * Reports a failure in a modal error dialog. messageOf rethrows the captured exception to read its
 * what() text, or falls back to a fixed message for anything not derived from std::exception.
 * ApplicationEvents1Exception adds the OS description and the last recorded function name to build
 * the report.
 */
#include "app/Main.h"
#include "dialogs/ErrorReport.h"
#include "dialogs/UnhandledException.h"
#include "platform/LastFunctionName.h"
#include "platform/OsDescription.h"

#include <stdexcept>

namespace {

QString messageOf(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is the only way to look inside an exception_ptr.
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unknown failure occurred.");
    }
}

} // namespace

void TfrmDirweight::ApplicationEvents1Exception(std::exception_ptr failure)
{
    auto *dialog = new TfrmError(this);
    // Taken before GetOSVersion, which records its own name.
    const char *lastName = LastFunctionName;
    const QString description = QString::fromStdString(GetOSVersion());
    dialog->setReport(buildErrorReport(description, lastName, messageOf(failure)));
    dialog->exec();
}
