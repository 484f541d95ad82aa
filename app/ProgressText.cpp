/*
 * Builds the progress line from a count of files, bytes sized by the bars' own scale chooser, and
 * the elapsed time in a coarse form.
 */
#include "app/ProgressText.h"

#include "engine/results/SizeText.h"

#include <QLocale>

namespace {

QString elapsedText(std::int64_t elapsedMs)
{
    // Integer division truncates, so 59,999 ms shows as "59 s".
    const std::int64_t seconds = elapsedMs / 1000;
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    // Past an hour the seconds are dropped: 3,725 s gives 1 h and 62 % 60 = 2 min.
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds / 60 % 60);
}

} // namespace

QString progressText(std::int64_t files, std::int64_t bytes, std::int64_t elapsedMs)
{
    return QLocale().toString(static_cast<qlonglong>(files)) + QStringLiteral(" files \u00B7 ")
           + ChooseBestSizeScale(static_cast<long double>(bytes)) + QStringLiteral(" \u00B7 ")
           + elapsedText(elapsedMs);
}
