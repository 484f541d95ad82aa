#pragma once

#include <QByteArray>
#include <QString>

class QSplitter;
class QWidget;

// The window's settings file, beside the filter file: its placement and the measuring options.
QString windowSettingsPath();

// The window's size and position and the splitter's, kept between runs in the configuration
// folder that holds the filter file. Without a saved placement the window takes a good share of
// its screen, centred, with room for the tree's names.
void restoreWindowPlacement(QWidget &window, QSplitter &splitter);
void saveWindowPlacement(const QWidget &window, const QSplitter &splitter);

// Whether the folder map showed, and the split between the graph and the map as it last showed
// (empty when it never did).
struct MapPlacement {
    bool shown = false;
    QByteArray split;
};
MapPlacement restoreMapPlacement();
void saveMapPlacement(const MapPlacement &placement);
