/*
 * Checks the map tree built from a scan. A folder tree is measured by a SizeEngine with one or
 * four threads, a name filter, the hard-links-once option, or a cancel asked for at a progress
 * pump. folderMapTree then combines the engine's folder cache with the scan's source for the same
 * size key, and written turns the map into sorted text that is compared with the expected string.
 * A separate test checks that pathOf puts each ancestor's name after the root's name, taking the
 * root's name as it stands.
 */
#include "PumpWith.h"
#include "Tree.h"
#include "app/FolderMapTree.h"
#include "engine/results/Scan.h"

#include <QTest>

#include <algorithm>

class tst_foldermaptree : public QObject
{
    Q_OBJECT

private slots:
    void everyMeasuredFolderBeneath_data();
    void everyMeasuredFolderBeneath();
    void pathsOfNodes();
};

namespace {

// The tree as text: each folder's name and bytes, "?" when unknown beneath, its children in
// brackets by name.
QString written(const MapTree &tree, std::uint32_t node = 0)
{
    const MapNode &folder = tree.nodes[node];
    QString text = QString::number(folder.bytes) + (folder.uncached ? QStringLiteral("?") : QString());
    QStringList children;
    // A folder's children are the childCount nodes starting at firstChild. Each must name this
    // folder as its parent, or the returned error text fails the comparison.
    for (std::uint32_t i = 0; i < folder.childCount; ++i) {
        const std::uint32_t child = folder.firstChild + i;
        if (tree.nodes[child].parent != node)
            return QStringLiteral("child %1 of %2 names another parent").arg(child).arg(node);
        children << QString::fromStdString(tree.nodes[child].name) + QLatin1Char(' ') + written(tree, child);
    }
    // Sorting makes the text independent of the order the nodes were stored in, which may differ
    // between one and four threads.
    std::sort(children.begin(), children.end());
    return children.isEmpty() ? text : text + QStringLiteral(" [") + children.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

void tst_foldermaptree::everyMeasuredFolderBeneath_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("linksOnce");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("expected");

    for (int threads : {1, 4}) {
        const QByteArray n = QByteArray::number(threads);
        // Sizes add up from the bottom: a is 10 + 400 + 300 = 710, b is 200 + 100 = 300, and top
        // adds its loose 101 to reach 1111.
        QTest::newRow("every file, threads " + n)
            << threads << QStringLiteral("*") << false << false
            << QStringLiteral("1111 [a 710 [a1 400 [deep 400], a2 300, empty 0], b 300]");
        // Only the *.x files count: a2's 300 and b's 200 give 500, while a1 and deep keep their
        // nodes at 0.
        QTest::newRow("a filter, threads " + n)
            << threads << QStringLiteral("*.x") << false << false
            << QStringLiteral("500 [a 300 [a1 0 [deep 0], a2 300, empty 0], b 200]");
        QTest::newRow("hard links once, threads " + n)
            << threads << QStringLiteral("*") << true << false
            << QStringLiteral("1111 [a 710 [a1 400 [deep 400], a2 300, empty 0], b 300]");
        QTest::newRow("cancelled, threads " + n) << threads << QStringLiteral("*") << false << true << QStringLiteral("?");
    }
}

void tst_foldermaptree::everyMeasuredFolderBeneath()
{
    QFETCH(int, threads);
    QFETCH(QString, filter);
    QFETCH(bool, linksOnce);
    QFETCH(bool, cancel);
    QFETCH(QString, expected);

    Tree tree;
    tree.file("top/loose", 101);
    tree.file("top/a/own", 10);
    tree.file("top/a/a1/deep/big", 400);
    tree.file("top/a/a2/one.x", 300);
    tree.folder("top/a/empty");
    tree.file("top/b/two.x", 200);
    tree.file("top/b/three", 100);
    // A folder beside the one on show, measured too: it stays off the map.
    tree.file("beside/f", 50);

    SizeEngine engine;
    engine.setThreadCount(threads);
    MeasureOptions options;
    options.linksOnce = linksOnce;
    engine.setMeasureOptions(options);
    const std::string filterBytes = filter.toStdString();
    // Measured first with the same filter, so its figures sit in the engine's folder cache; the
    // map of top must still leave it out.
    engine.GetDirweight(tree.path("beside"), true, filterBytes);
    PumpWith progress([&] {
        if (cancel)
            engine.requestCancel();
    });
    const std::string top = tree.path("top");
    const ScanResult result = runScan(engine, top, true, filterBytes, QString(), progress);
    QCOMPARE(result.cancelled, cancel);

    const std::string key = sizeKey(filterBytes, options);
    const MapTree map = folderMapTree(engine.folderCache(), folderMapSource(result, top, key));
    QCOMPARE(map.nodes.front().name, top);
    // The text ends in ']' whenever the root has children, so a final '?' means the root stands
    // alone, marked unknown.
    if (cancel)
        QCOMPARE(written(map).right(1), QStringLiteral("?"));
    else
        QCOMPARE(written(map), expected);
}

void tst_foldermaptree::pathsOfNodes()
{
    MapTree tree;
    tree.nodes = {{"/", 10, 0, 1, 1, false}, {"usr", 10, 0, 2, 1, false}, {"li\xff" "b", 10, 1, 0, 0, false}};
    QCOMPARE(pathOf(tree, 0), std::string("/"));
    QCOMPARE(pathOf(tree, 2), std::string("/usr/li\xff" "b"));
    // With the root named by a full path, its child still follows after a single slash, just as it
    // did after the root named "/".
    tree.nodes[0].name = "/home/me";
    QCOMPARE(pathOf(tree, 1), std::string("/home/me/usr"));
}

QTEST_GUILESS_MAIN(tst_foldermaptree)
#include "tst_foldermaptree.moc"
