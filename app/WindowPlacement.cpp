/*
 * Keeps the window's geometry, the splitter state and the map's visibility and split in
 * window.conf, next to the filter file, as INI. Each function opens its own QSettings on that
 * path.
 */
#include "app/WindowPlacement.h"

#include "engine/filters/FilterFile.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace {

const QString GeometryKey = QStringLiteral("window/geometry");
const QString SplitterKey = QStringLiteral("window/splitter");
const QString MapShownKey = QStringLiteral("window/map");
const QString MapSplitterKey = QStringLiteral("window/mapSplitter");

void placeFirstTime(QWidget &window, QSplitter &splitter)
{
    // With no screen, the window keeps its current size and place.
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Three quarters of the available area, but never below the minimum: 1920 x 1040 available
    // gives 1440 x 780.
    const QSize size(std::max(window.minimumWidth(), available.width() * 3 / 4),
                     std::max(window.minimumHeight(), available.height() * 3 / 4));
    // boundedTo keeps the window within the screen, and expandedTo then restores the minimum, so
    // the minimum wins on a small screen.
    window.resize(size.boundedTo(available.size()).expandedTo(window.minimumSize()));
    window.move(available.center() - window.rect().center());
    // The tree gets a third of the width but at least 197 px; a 1440 px window gets 480 for the
    // tree and 960 for the graph.
    const int tree = std::max(197, window.width() / 3);
    splitter.setSizes({tree, window.width() - tree});
}

} // namespace

QString windowSettingsPath()
{
    return QFileInfo(filterFilePath()).dir().filePath(QStringLiteral("window.conf"));
}

void restoreWindowPlacement(QWidget &window, QSplitter &splitter)
{
    const QSettings saved(windowSettingsPath(), QSettings::IniFormat);
    // Empty or unreadable saved geometry makes restoreGeometry fail, which is the first-run case.
    if (!window.restoreGeometry(saved.value(GeometryKey).toByteArray()))
        placeFirstTime(window, splitter);
    // When no state was saved, restoreState fails and the splitter keeps the sizes set above.
    splitter.restoreState(saved.value(SplitterKey).toByteArray());
}

void saveWindowPlacement(const QWidget &window, const QSplitter &splitter)
{
    QSettings saved(windowSettingsPath(), QSettings::IniFormat);
    saved.setValue(GeometryKey, window.saveGeometry());
    saved.setValue(SplitterKey, splitter.saveState());
}

MapPlacement restoreMapPlacement()
{
    const QSettings saved(windowSettingsPath(), QSettings::IniFormat);
    return {saved.value(MapShownKey, false).toBool(), saved.value(MapSplitterKey).toByteArray()};
}

void saveMapPlacement(const MapPlacement &placement)
{
    QSettings saved(windowSettingsPath(), QSettings::IniFormat);
    saved.setValue(MapShownKey, placement.shown);
    // An empty split is not written, so a split saved earlier survives.
    if (!placement.split.isEmpty())
        saved.setValue(MapSplitterKey, placement.split);
}
