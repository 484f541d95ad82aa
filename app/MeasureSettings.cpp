/*
 * Reads and writes the measuring options as four keys of an INI file, all under the "measure"
 * group. Loading falls back to a default for each key on its own. Saving writes all four keys,
 * then forces the file out and checks its status, so a failed write surfaces as an exception.
 */
#include "app/MeasureSettings.h"

#include <QSettings>

#include <stdexcept>

namespace {

const QString OneFileSystem = QStringLiteral("measure/oneFileSystem");
const QString Skip = QStringLiteral("measure/skip");
const QString DiskUsage = QStringLiteral("measure/diskUsage");
const QString LinksOnce = QStringLiteral("measure/linksOnce");

} // namespace

MeasureOptions loadMeasureOptions(const QString &path)
{
    const QSettings settings(path, QSettings::IniFormat);
    MeasureOptions options;
    // A key that is missing gives the default passed here, so a fresh settings file yields every
    // flag off.
    options.oneFileSystem = settings.value(OneFileSystem, false).toBool();
    // With no default given, a missing skip key yields an empty pattern string.
    options.skip = settings.value(Skip).toString().toStdString();
    options.diskUsage = settings.value(DiskUsage, false).toBool();
    options.linksOnce = settings.value(LinksOnce, false).toBool();
    return options;
}

void saveMeasureOptions(const QString &path, const MeasureOptions &options)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(OneFileSystem, options.oneFileSystem);
    // The patterns are stored as normalizedSkip returns them, so a later load gets back the
    // normalized text rather than what was typed.
    settings.setValue(Skip, QString::fromStdString(normalizedSkip(options.skip)));
    settings.setValue(DiskUsage, options.diskUsage);
    settings.setValue(LinksOnce, options.linksOnce);
    // sync writes the file now, so a write error shows in status() here; without it the error
    // would only come when the object is destroyed, after the check.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("Cannot create file \"" + path.toStdString() + "\". The measuring options were not saved.");
}
