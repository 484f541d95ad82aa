#include "app/MeasureSettings.h"

#include "engine/FilterList.h"

#include <QFileInfo>
#include <QSettings>

#include <stdexcept>

namespace {

const QString OneFileSystem = QStringLiteral("Measure/OneFileSystem");
const QString Skip = QStringLiteral("Measure/Skip");
const QString DiskUsage = QStringLiteral("Measure/DiskUsage");
const QString LinksOnce = QStringLiteral("Measure/LinksOnce");

} // namespace

QString measureSettingsPath()
{
    return QFileInfo(filterFilePath()).absolutePath() + QStringLiteral("/DirweightSettings.ini");
}

MeasureOptions loadMeasureOptions(const QString &path)
{
    const QSettings settings(path, QSettings::IniFormat);
    MeasureOptions options;
    options.oneFileSystem = settings.value(OneFileSystem, false).toBool();
    options.skip = settings.value(Skip).toString().toStdString();
    options.diskUsage = settings.value(DiskUsage, false).toBool();
    options.linksOnce = settings.value(LinksOnce, false).toBool();
    return options;
}

void saveMeasureOptions(const QString &path, const MeasureOptions &options)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(OneFileSystem, options.oneFileSystem);
    settings.setValue(Skip, QString::fromStdString(normalizedSkip(options.skip)));
    settings.setValue(DiskUsage, options.diskUsage);
    settings.setValue(LinksOnce, options.linksOnce);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("Cannot create file \"" + path.toStdString() + "\". The measuring options were not saved.");
}
