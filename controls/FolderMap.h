#pragma once

#include "controls/TreemapLayout.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

class QPainter;

// A map of a folder tree: every folder a rectangle whose area is its size, nested in the folder
// that holds it, each folder's loose files one tile of their own. Tiles are laid out at the next
// paint after the tree or the size changed and drawn once into an image, which every later paint
// copies; while the size keeps changing (a splitter or the window dragged), paints stretch the
// image drawn last and the tiles are laid out again once it rests; the pointer's tile and the
// marked folder are drawn over it. It tells its owner which tile the pointer is on, which was
// clicked and where a menu was asked for, by node of the tree.
class FolderMap : public QWidget
{
    Q_OBJECT

public:
    explicit FolderMap(QWidget *parent = nullptr);

    // The map to show; node 0 is the folder on show.
    void setTree(MapTree tree);
    const MapTree &tree() const { return m_tree; }

    // The folder to outline, as the bar under the focus or the mouse stands for it; -1 for none.
    void setMarked(int node);
    int marked() const { return m_marked; }
    // The folder whose tile the pointer is on (its files' folder for a files tile), -1 for none.
    int hovered() const { return m_hovered; }

    // The tiles, laid out for the present size.
    const std::vector<MapTile> &tiles();
    // The deepest tile at pos; null where there is none.
    const MapTile *tileAt(QPointF pos);
    // The tile of node's folder; null when it has none, as too small to show.
    const MapTile *tileOf(int node);

    // Draws tiles as the map does, light and dark alike from palette, into painter.
    static void drawTiles(QPainter &painter, const MapTree &tree, const std::vector<MapTile> &tiles,
                          const QPalette &palette);

signals:
    // The pointer came onto the tile of node (its files when files), or left the tiles (-1).
    void tileHovered(int node, bool files);
    // A left click on node's tile, or on the tile of its files.
    void tileClicked(int node);
    // A right click at a tile, or the menu key or Shift+F10 (for the tile under the pointer, or
    // the folder on show); at is where the menu goes.
    void tileMenuRequested(int node, const QPoint &at);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layOut();
    void hover(const MapTile *tile);
    // The menu for the tile under the pointer, or for the folder on show.
    void keyboardMenu();
    // Outlines node's tile with pen; nothing when node has no tile.
    void outline(QPainter &painter, int node, const QPen &pen);

    MapTree m_tree;
    std::vector<MapTile> m_tiles;
    std::vector<std::int32_t> m_tileOfNode; // index into m_tiles, -1 for none
    QImage m_image;
    QSize m_laidOutFor; // the size the tiles were laid out for; empty when they must be again
    QTimer m_resting; // runs from each change of size until the size rests
    bool m_imageStale = true;
    int m_marked = -1;
    int m_hovered = -1;
    int m_hoveredTile = -1; // index into m_tiles
    bool m_hoveredFiles = false;
};
