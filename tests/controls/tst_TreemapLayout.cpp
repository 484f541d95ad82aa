/*
 * Qt Test cases for layoutTreemap, run without a GUI. flatten turns a nested Shape into the flat
 * MapTree the layout takes. tiles lays a tree out in given bounds and checks the tile count, the
 * number of Files tiles and which nodes get no tile. It then checks each tile: the root fills the
 * bounds, and every other tile lies in an earlier tile of its parent, takes a share of the
 * parent's inside proportional to its bytes, is at least options.smallest on each side and
 * overlaps no sibling. It also checks that showsInside is set exactly when a folder's children
 * leave part of its inside bare, and a 100,000-level chain checks that layout stops once tiles no
 * longer fit.
 */
#include "controls/TreemapLayout.h"

#include <QTest>

#include <cmath>
#include <deque>
#include <map>
#include <set>

// A tree written nested, made flat as the layout takes it.
struct Shape {
    std::int64_t bytes;
    // Defaults to empty, so {bytes} makes a leaf.
    std::vector<Shape> children = {};
    bool uncached = false;
};

Q_DECLARE_METATYPE(Shape)
using Nodes = QList<int>;

class tst_TreemapLayout : public QObject
{
    Q_OBJECT

private slots:
    void tiles_data();
    void tiles();
    void deepChainStopsWhereTilesGetTooSmall();
};

namespace {

MapTree flatten(const Shape &root)
{
    MapTree tree;
    // Breadth-first: a node's children are pushed together, so they get consecutive indices and
    // firstChild + i reaches child i; the root is index 0 with parent 0.
    std::deque<std::pair<const Shape *, std::uint32_t>> queue{{&root, 0}};
    tree.nodes.push_back({"/top", root.bytes, 0, 0, 0, root.uncached});
    while (!queue.empty()) {
        const auto [shape, index] = queue.front();
        queue.pop_front();
        // Set before any child is pushed, so it is the index the first child will take; for a leaf
        // childCount is 0, so the value is never followed.
        tree.nodes[index].firstChild = static_cast<std::uint32_t>(tree.nodes.size());
        tree.nodes[index].childCount = static_cast<std::uint32_t>(shape->children.size());
        for (const Shape &child : shape->children) {
            queue.emplace_back(&child, static_cast<std::uint32_t>(tree.nodes.size()));
            // Names are n plus the index: leaves({60, 0, 40, 0}) become nodes 1 to 4, named n1 to
            // n4.
            tree.nodes.push_back({"n" + std::to_string(tree.nodes.size()), child.bytes, index, 0, 0, child.uncached});
        }
    }
    return tree;
}

// Children of the sizes given, each with no children of its own.
std::vector<Shape> leaves(std::initializer_list<std::int64_t> sizes)
{
    std::vector<Shape> shapes;
    for (std::int64_t bytes : sizes)
        shapes.push_back({bytes});
    return shapes;
}

bool contains(const QRectF &outer, const QRectF &inner)
{
    // Tolerance for floating-point rounding of tile edges.
    constexpr double slack = 1e-6;
    return inner.left() >= outer.left() - slack && inner.top() >= outer.top() - slack
           && inner.right() <= outer.right() + slack && inner.bottom() <= outer.bottom() + slack;
}

double area(const QRectF &rect)
{
    return rect.width() * rect.height();
}

} // namespace

void tst_TreemapLayout::tiles_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<int>("tileCount");
    QTest::addColumn<int>("filesTiles");
    QTest::addColumn<Nodes>("untiled"); // nodes of bytes that get no tile of their own

    const QRectF wide(0, 0, 1600, 1000);
    QTest::newRow("single child fills its parent") << Shape{100, leaves({100})} << wide << 2 << 0 << Nodes{};
    // 100 bytes with one 60-byte child leaves 40 loose: a root tile, a child tile and a Files
    // tile.
    QTest::newRow("single child beside loose files") << Shape{100, leaves({60})} << wide << 3 << 1 << Nodes{};
    QTest::newRow("folder of files alone is one tile") << Shape{100} << wide << 1 << 0 << Nodes{};
    // Nodes 2 and 4 are the zero-byte children.
    QTest::newRow("zero-size folders get no tile") << Shape{100, leaves({60, 0, 40, 0})} << wide << 3 << 0 << Nodes{2, 4};
    QTest::newRow("empty root draws nothing") << Shape{0, leaves({0, 0})} << wide << 0 << 0 << Nodes{0};
    // 10 of 10,000,000 bytes in 100 by 100 is about 0.0001 square pixels, below the smallest tile,
    // so node 2 is left out.
    QTest::newRow("tiny folder merges into its parent")
        << Shape{10'000'000, leaves({9'999'990, 10})} << QRectF(0, 0, 100, 100) << 2 << 0 << Nodes{2};
    // The 10 loose bytes are likewise too small, so there is no Files tile.
    QTest::newRow("tiny files merge into their folder")
        << Shape{10'000'000, leaves({9'999'990})} << QRectF(0, 0, 100, 100) << 2 << 0 << Nodes{};
    // Node 1 (80 bytes, uncached) is one tile and its children 3 and 4 get none; the root's loose
    // bytes are 100 - 80 - 20 = 0.
    QTest::newRow("uncached folder is one tile")
        << Shape{100, {{80, leaves({50, 30}), true}, {20}}} << wide << 3 << 0 << Nodes{3, 4};
    // Children summing to 160 exceed the 100-byte parent, and no Files tile results.
    QTest::newRow("children above their parent's total, as links once counts")
        << Shape{100, leaves({80, 80})} << wide << 3 << 0 << Nodes{};
    // 2 pixels wide is too narrow even for the root, so nothing is drawn.
    QTest::newRow("bounds too small for any tile") << Shape{100, leaves({60})} << QRectF(0, 0, 2, 500) << 0 << 0 << Nodes{0};
    {
        std::vector<Shape> many;
        // Folder i holds i*1000 bytes: leaves of i*300, i*200 and i*100, plus i*400 loose.
        for (int i = 1; i <= 40; ++i)
            many.push_back({i * 1000, leaves({i * 300, i * 200, i * 100})});
        // Root, plus 40 folders with 3 leaves each (160), 40 folder Files tiles and the root's
        // Files tile for 2,000,000 - 820,000 loose bytes: 202 tiles, 41 of them Files; the origin
        // (5, 7) is off zero.
        QTest::newRow("three levels, every folder with loose files")
            << Shape{2'000'000, many} << QRectF(5, 7, 1600, 1000) << 1 + 40 * 4 + 40 + 1 << 41 << Nodes{};
    }
    // The children sum to the 1000 bytes, so nothing is loose: the root plus 7 tiles.
    QTest::newRow("narrow tall bounds")
        << Shape{1000, leaves({500, 250, 125, 60, 30, 20, 15})} << QRectF(0, 0, 40, 900) << 8 << 0 << Nodes{};
}

void tst_TreemapLayout::tiles()
{
    QFETCH(Shape, shape);
    QFETCH(QRectF, bounds);
    QFETCH(int, tileCount);
    QFETCH(int, filesTiles);
    QFETCH(Nodes, untiled);

    const MapTree tree = flatten(shape);
    const MapLayoutOptions options;
    const std::vector<MapTile> tiles = layoutTreemap(tree, bounds, options);
    QCOMPARE(static_cast<int>(tiles.size()), tileCount);

    std::map<std::uint32_t, QRectF> folderTiles;
    int files = 0;
    for (const MapTile &tile : tiles) {
        if (tile.kind == MapTile::Files) {
            ++files;
            continue;
        }
        QVERIFY2(folderTiles.emplace(tile.node, tile.rect).second, "one tile per folder");
    }
    QCOMPARE(files, filesTiles);
    for (int node : untiled)
        QVERIFY2(!folderTiles.contains(static_cast<std::uint32_t>(node)), qPrintable(QString::number(node)));

    // Each tile lies in its parent's, after the parent's, and takes its share of the parent's
    // inside; tiles of one parent do not overlap.
    std::map<std::uint32_t, std::vector<QRectF>> siblings;
    std::set<std::uint32_t> drawn;
    for (const MapTile &tile : tiles) {
        const bool root = tile.kind == MapTile::Folder && tile.node == 0;
        if (tile.kind == MapTile::Folder)
            drawn.insert(tile.node);
        if (root) {
            QCOMPARE(tile.rect, bounds);
            QCOMPARE(tile.depth, 0);
            continue;
        }
        // A Files tile's node is its own folder, so that folder is its parent.
        const std::uint32_t parent = tile.kind == MapTile::Files ? tile.node : tree.nodes[tile.node].parent;
        // The parent's tile must come earlier in the list.
        QVERIFY(drawn.contains(parent));
        const QRectF outer = folderTiles.at(parent);
        QVERIFY(contains(outer, tile.rect));
        const QRectF inner = outer.adjusted(options.frame, options.frame, -options.frame, -options.frame);
        // Weight is the loose bytes plus the children clamped at 0, counting children too small
        // for a tile, so their share stays bare inside the parent.
        double weight = static_cast<double>(looseBytes(tree, parent));
        const MapNode &folder = tree.nodes[parent];
        for (std::uint32_t i = 0; i < folder.childCount; ++i)
            weight += static_cast<double>(std::max<std::int64_t>(tree.nodes[folder.firstChild + i].bytes, 0));
        const double bytes = tile.kind == MapTile::Files ? static_cast<double>(looseBytes(tree, parent))
                                                          : static_cast<double>(tree.nodes[tile.node].bytes);
        // Example: a child of 60 under a root of 100 with 40 loose gets 60% of the inner area; the
        // tolerance is a millionth of that area.
        const double expected = area(inner) * bytes / weight;
        QVERIFY2(std::abs(area(tile.rect) - expected) <= 1e-6 * area(inner),
                 qPrintable(QStringLiteral("%1 against %2").arg(area(tile.rect)).arg(expected)));
        QVERIFY(tile.rect.width() >= options.smallest && tile.rect.height() >= options.smallest);
        for (const QRectF &other : siblings[parent])
            QVERIFY(area(other.intersected(tile.rect)) <= 1e-6);
        siblings[parent].push_back(tile.rect);
    }

    // A folder whose inside is not shown has it covered whole by the tiles in it; one that
    // lost a tile too small to show shows its inside where that tile would have been.
    for (const MapTile &tile : tiles) {
        if (tile.kind != MapTile::Folder)
            continue;
        const QRectF inner = tile.rect.adjusted(options.frame, options.frame, -options.frame, -options.frame);
        double covered = 0;
        for (const QRectF &child : siblings[tile.node])
            covered += area(child);
        // Covered matches the inner area, within a relative 1e-9, only when the children fill it:
        // a leaf folder shows its inside, and so does the root in the tiny-folder row, where the
        // 10-byte share is left bare.
        const bool whole = std::abs(covered - area(inner)) <= 1e-9 * area(inner);
        QCOMPARE(tile.showsInside, !whole);
    }
}

void tst_TreemapLayout::deepChainStopsWhereTilesGetTooSmall()
{
    // A chain far deeper than pixels allow: the frames shrink each level until no tile fits.
    MapTree tree;
    constexpr std::uint32_t depth = 100'000;
    // Each node has 1000 bytes, parent i - 1 and one child i + 1, and the last has none; nothing
    // is loose, so each level fills its parent's inside less the frame.
    for (std::uint32_t i = 0; i < depth; ++i)
        tree.nodes.push_back({"c", 1000, i == 0 ? 0 : i - 1, i + 1, i + 1 < depth ? 1u : 0u, false});
    // Uses the default layout options.
    const std::vector<MapTile> tiles = layoutTreemap(tree, QRectF(0, 0, 300, 200));
    QVERIFY(!tiles.empty());
    // Far fewer than the 100,000 levels get tiles: at most 100 fit in 300 by 200.
    QVERIFY(tiles.size() <= 100);
    // One tile per level, in depth order, so the last tile is at depth size - 1.
    QCOMPARE(tiles.back().depth, tiles.size() - 1);
}

QTEST_GUILESS_MAIN(tst_TreemapLayout)
#include "tst_TreemapLayout.moc"
