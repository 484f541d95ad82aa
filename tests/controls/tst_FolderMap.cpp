/*
 * Qt Test cases that drive a FolderMap widget through real events and palettes. Each test sizes a
 * map to 400 by 300 and gives it the six-node tree from sample(). Tiles exist straight after
 * setTree, so the helpers can find a tile's centre and post mouse, leave, context-menu or key
 * events there. The tests then read the tileHovered, tileClicked and tileMenuRequested signals,
 * the tiles after a resize, or the pixels of a grab() compared against a second map.
 */
#include "controls/FolderMap.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>

class tst_FolderMap : public QObject
{
    Q_OBJECT

private slots:
    void pointerTellsTheTileUnderIt_data();
    void pointerTellsTheTileUnderIt();
    void menuAtTheTileOrTheFolderOnShow();
    void resizeLaysOutAgain();
    void coloursFollowThePalette_data();
    void coloursFollowThePalette();
};

namespace {

// /top: a (600: a1 400, a2 100, files 100), b (300, not known beneath), files 100.
MapTree sample()
{
    MapTree tree;
    // Fields in order: name, bytes, parent, firstChild, childCount, uncached. Children sit from
    // firstChild onward, so a is 1, b is 2, a1 is 3, a2 is 4 and b1 is 5; loose files are 1000 -
    // 600 - 300 = 100 under /top and 600 - 400 - 100 = 100 under a.
    tree.nodes = {
        {"/top", 1000, 0, 1, 2, false},
        {"a", 600, 0, 3, 2, false},
        {"b", 300, 0, 5, 1, true},
        {"a1", 400, 1, 0, 0, false},
        {"a2", 100, 1, 0, 0, false},
        {"b1", 200, 2, 0, 0, false},
    };
    return tree;
}

QPointF centreOf(FolderMap &map, int node)
{
    const MapTile *tile = map.tileOf(node);
    // A node with no tile yields (-1, -1), outside the widget, so the caller's contains check
    // fails instead of reading a null tile.
    return tile ? tile->rect.center() : QPointF(-1, -1);
}

QPointF centreOfFiles(FolderMap &map, int node)
{
    for (const MapTile &tile : map.tiles()) {
        // A Files tile's node is the folder whose loose files it stands for.
        if (tile.kind == MapTile::Files && static_cast<int>(tile.node) == node)
            return tile.rect.center();
    }
    return {-1, -1};
}

void send(QWidget &widget, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::NoButton)
{
    // The same value serves as the button and the held buttons; a move passes NoButton for both.
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// The largest difference of one colour channel.
int apart(const QColor &one, const QColor &other)
{
    return std::max({std::abs(one.red() - other.red()), std::abs(one.green() - other.green()),
                     std::abs(one.blue() - other.blue())});
}

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    palette.setColor(QPalette::Mid, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x6a, 0xb0));
    return palette;
}

QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Mid, QColor(0xa0, 0xa0, 0xa0));
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    return palette;
}

} // namespace

void tst_FolderMap::pointerTellsTheTileUnderIt_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<bool>("files");

    // Node 3 is a1, node 1's files tile holds a's 100 loose bytes, and node 2 is b, marked
    // uncached.
    QTest::newRow("a folder") << 3 << false;
    QTest::newRow("a folder's loose files") << 1 << true;
    QTest::newRow("a folder not known beneath") << 2 << false;
}

void tst_FolderMap::pointerTellsTheTileUnderIt()
{
    QFETCH(int, node);
    QFETCH(bool, files);

    FolderMap map;
    map.resize(400, 300);
    map.setTree(sample());
    QSignalSpy hovered(&map, &FolderMap::tileHovered);
    QSignalSpy clicked(&map, &FolderMap::tileClicked);
    const QPointF at = files ? centreOfFiles(map, node) : centreOf(map, node);
    QVERIFY(map.rect().contains(at.toPoint()));

    send(map, QEvent::MouseMove, at);
    QCOMPARE(hovered.count(), 1);
    QCOMPARE(hovered.at(0).at(0).toInt(), node);
    QCOMPARE(hovered.at(0).at(1).toBool(), files);
    QCOMPARE(map.hovered(), node);
    // Half a pixel further, still on the same tile, must not emit tileHovered again.
    send(map, QEvent::MouseMove, at + QPointF(0.5, 0));
    QCOMPARE(hovered.count(), 1);

    send(map, QEvent::MouseButtonPress, at, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), node);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&map, &leave);
    // Leaving the widget reports a hover of -1, meaning no tile.
    QCOMPARE(hovered.count(), 2);
    QCOMPARE(hovered.at(1).at(0).toInt(), -1);
}

void tst_FolderMap::menuAtTheTileOrTheFolderOnShow()
{
    FolderMap map;
    map.resize(400, 300);
    map.setTree(sample());
    QSignalSpy menu(&map, &FolderMap::tileMenuRequested);

    // Node 4 is a2; the signal carries its node and the event's global point.
    const QPoint at = centreOf(map, 4).toPoint();
    QContextMenuEvent right(QContextMenuEvent::Mouse, at, map.mapToGlobal(at));
    QCoreApplication::sendEvent(&map, &right);
    QCOMPARE(menu.count(), 1);
    QCOMPARE(menu.at(0).at(0).toInt(), 4);
    QCOMPARE(menu.at(0).at(1).toPoint(), map.mapToGlobal(at));

    // The pointer is nowhere near the map: the keys ask for the folder on show.
    QCursor::setPos(map.mapToGlobal(QPoint(-500, -500)));
    QTest::keyClick(&map, Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(menu.count(), 2);
    // Shift+F10 gives node 0, the folder on show, wherever the pointer is.
    QCOMPARE(menu.at(1).at(0).toInt(), 0);
}

void tst_FolderMap::resizeLaysOutAgain()
{
    FolderMap map;
    map.resize(400, 300);
    map.setTree(sample());
    // The first tile is the root and covers the whole widget; after a resize it follows the new
    // size and every tile stays inside.
    QCOMPARE(map.tiles().front().rect, QRectF(0, 0, 400, 300));
    map.resize(300, 500);
    QCOMPARE(map.tiles().front().rect, QRectF(0, 0, 300, 500));
    for (const MapTile &tile : map.tiles())
        QVERIFY(QRectF(0, 0, 300, 500).contains(tile.rect));
    QVERIFY(map.tileOf(3));
}

void tst_FolderMap::coloursFollowThePalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("dark");

    QTest::newRow("light") << lightPalette() << false;
    QTest::newRow("dark") << darkPalette() << true;
}

void tst_FolderMap::coloursFollowThePalette()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, dark);

    FolderMap map;
    map.setPalette(palette);
    map.resize(400, 300);
    map.setTree(sample());
    const QImage image = map.grab().toImage();

    // Files tiles are grey on the ground's side: light in a light theme, dark in a dark one.
    const QColor files = image.pixelColor(centreOfFiles(map, 0).toPoint());
    QCOMPARE(files.lightness() < 128, dark);
    // The folder not known beneath is hatched: drawn as known and empty, its tile looks otherwise.
    MapTree known = sample();
    // The same tree with b known and childless, so its tile is drawn as a plain folder.
    known.nodes[2].uncached = false;
    known.nodes[2].childCount = 0;
    FolderMap plain;
    plain.setPalette(palette);
    plain.resize(400, 300);
    plain.setTree(known);
    const QImage plainImage = plain.grab().toImage();
    // Nesting shows: the fill of a folder at one depth (b) and at the next (a1) differ by more
    // than the cushion's shading between their centres.
    const QColor depth1 = plainImage.pixelColor(centreOf(plain, 2).toPoint());
    QVERIFY(apart(depth1, plainImage.pixelColor(centreOf(plain, 3).toPoint())) > 12);
    // Inset by 2 pixels to keep only the inside of b's tile.
    const QRect hatched = map.tileOf(2)->rect.toRect().adjusted(2, 2, -2, -2);
    // b's bytes are unchanged, so both maps place its tile alike and pixels compare one to one.
    QCOMPARE(plain.tileOf(2)->rect, map.tileOf(2)->rect);
    int differ = 0;
    for (int y = hatched.top(); y <= hatched.bottom(); ++y) {
        for (int x = hatched.left(); x <= hatched.right(); ++x)
            differ += image.pixel(x, y) != plainImage.pixel(x, y);
    }
    // More than one pixel in 20 must differ for the hatch to count.
    QVERIFY(differ > hatched.width() * hatched.height() / 20);
    // At a's centre both maps match, so the change is confined to b's tile.
    QCOMPARE(image.pixel(centreOf(map, 1).toPoint()), plainImage.pixel(centreOf(plain, 1).toPoint()));
}

QTEST_MAIN(tst_FolderMap)
#include "tst_FolderMap.moc"
