#include "Tree.h"
#include "WindowFixture.h"
#include "app/FolderMapTree.h"
#include "app/FolderTree.h"
#include "controls/BarGraph.h"
#include "controls/FolderMap.h"
#include "platform/EventPump.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <map>

namespace {

// A shown, active window with the map on, that has measured path.
std::unique_ptr<TfrmDirweight> mapShowing(const std::string &path)
{
    auto w = newWindow();
    w->show();
    QApplication::setActiveWindow(w.get());
    [&] { QVERIFY(QTest::qWaitForWindowActive(w.get())); }();
    w->tbtnMap->setChecked(true);
    w->FWorkingPath = path;
    w->actFindSizesExecute();
    return w;
}

// The map's node of the folder at path, -1 when it has none.
int nodeOf(const TfrmDirweight &w, const std::string &path)
{
    const MapTree &tree = w.FolderMap1->tree();
    for (std::uint32_t node = 0; node < tree.nodes.size(); ++node) {
        if (pathOf(tree, node) == path)
            return static_cast<int>(node);
    }
    return -1;
}

// The middle of the tile of the folder at path, in the map's pixels.
QPoint tileCentre(TfrmDirweight &w, const std::string &path)
{
    const MapTile *tile = w.FolderMap1->tileOf(nodeOf(w, path));
    return tile ? tile->rect.center().toPoint() : QPoint(-1, -1);
}

} // namespace

class TestFolderMap : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { platform::setPumpHook({}); }

    // Hidden at first; F9 shows it, and a window opened later shows it as the last one left it.
    void hiddenUntilAskedForAndRemembered()
    {
        ConfigFolder config;
        {
            auto w = newWindow();
            w->show();
            QApplication::setActiveWindow(w.get());
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            QVERIFY(!w->FolderMap1->isVisible());
            QVERIFY(!w->tbtnMap->isChecked());
            QTest::keyClick(w.get(), Qt::Key_F9);
            QVERIFY(w->FolderMap1->isVisible());
            QVERIFY(w->tbtnMap->isChecked());
            QVERIFY(w->FolderMap1->height() >= 60);
            QVERIFY(w->close());
        }
        auto again = newWindow();
        again->show();
        QVERIFY(again->FolderMap1->isVisible());
        QVERIFY(again->tbtnMap->isChecked());
        // The button is off until a folder shows; F9 and the kept state still work it.
        again->tbtnMap->setChecked(false);
        QVERIFY(!again->FolderMap1->isVisible());
        QVERIFY(again->close());
        auto third = newWindow();
        third->show();
        QVERIFY(!third->FolderMap1->isVisible());
    }

    // With no height of its own saved, the map takes about a third of the pane and the graph the
    // rest, whether F9 shows it or the window opens with it.
    void firstShownAtAThird_data()
    {
        QTest::addColumn<bool>("savedShown");
        QTest::newRow("F9") << false;
        QTest::newRow("opened with the map") << true;
    }

    void firstShownAtAThird()
    {
        QFETCH(bool, savedShown);
        ConfigFolder config;
        if (savedShown) {
            QSettings saved(config.path() + QStringLiteral("/dirweight/window.conf"), QSettings::IniFormat);
            saved.setValue(QStringLiteral("window/map"), true);
        }
        auto w = newWindow();
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        if (!savedShown)
            QTest::keyClick(w.get(), Qt::Key_F9);
        QCoreApplication::processEvents();
        QVERIFY(w->FolderMap1->isVisible());
        const QList<int> sizes = w->Splitter2->sizes();
        QCOMPARE(sizes.size(), 2);
        const double share = double(sizes[1]) / (sizes[0] + sizes[1]);
        QVERIFY2(share > 0.28 && share < 0.38, qPrintable(QString::number(share)));
    }

    // The height the map was given stays when it is hidden and shown again, and in a window
    // opened later that shows it only when asked.
    void keepsItsHeightWhenShownAgain()
    {
        ConfigFolder config;
        int height = 0;
        {
            auto w = newWindow();
            w->show();
            QApplication::setActiveWindow(w.get());
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            QTest::keyClick(w.get(), Qt::Key_F9);
            QCoreApplication::processEvents();
            const QList<int> shown = w->Splitter2->sizes();
            w->Splitter2->setSizes({100, shown[0] + shown[1] - 100});
            QCoreApplication::processEvents();
            height = w->FolderMap1->height();
            QVERIFY(height > (shown[0] + shown[1]) / 2);
            QTest::keyClick(w.get(), Qt::Key_F9);
            QCoreApplication::processEvents();
            QTest::keyClick(w.get(), Qt::Key_F9);
            QCoreApplication::processEvents();
            QCOMPARE(w->FolderMap1->height(), height);
            QTest::keyClick(w.get(), Qt::Key_F9);
            QVERIFY(w->close());
        }
        auto again = newWindow();
        again->show();
        QApplication::setActiveWindow(again.get());
        QVERIFY(QTest::qWaitForWindowActive(again.get()));
        QVERIFY(!again->FolderMap1->isVisible());
        QTest::keyClick(again.get(), Qt::Key_F9);
        QCoreApplication::processEvents();
        QCOMPARE(again->FolderMap1->height(), height);
    }

    // Every folder beneath the one on show, with its total; a click on a tile measures its folder
    // as a drill-down does, and Back returns.
    void clickOnATileMeasuresItsFolder()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = mapShowing(t.path("A"));
        const MapTree &tree = w->FolderMap1->tree();
        QCOMPARE(tree.nodes.size(), std::size_t(5)); // A, S, R, S/T, S/T/deep
        QCOMPARE(tree.nodes[static_cast<std::size_t>(nodeOf(*w, t.path("A/S/T/deep")))].bytes, 1000);

        const QPoint deep = tileCentre(*w, t.path("A/S/T/deep"));
        QVERIFY(w->FolderMap1->rect().contains(deep));
        QTest::mouseClick(w->FolderMap1, Qt::LeftButton, {}, deep);
        QCOMPARE(w->FWorkingPath, t.path("A/S/T/deep"));
        QCOMPARE(w->BarGraph1->Title.first(), QString::fromStdString(t.path("A/S/T/deep")));
        QCOMPARE(w->FHistory, std::vector<std::string>{t.path("A")});
        QCOMPARE(w->FolderMap1->tree().nodes.front().name, t.path("A/S/T/deep"));
        w->tbtnBack->click();
        QCOMPARE(w->FWorkingPath, t.path("A"));
        QCOMPARE(w->FolderMap1->tree().nodes.size(), std::size_t(5));
    }

    // The map shows the sizes of the filter and options the graph shows.
    void followsTheFilterAndTheOptions()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        t.file("A/S/T/deep/d.txt", 7000);
        auto w = mapShowing(t.path("A"));
        QCOMPARE(w->FolderMap1->tree().nodes.front().bytes, 8116);
        w->FFilters = {"Binaries=*.bin"};
        w->RefreshFilterList();
        w->FilterClick(1);
        QCOMPARE(w->FolderMap1->tree().nodes.front().bytes, 1116);
        QCOMPARE(w->FolderMap1->tree().nodes[static_cast<std::size_t>(nodeOf(*w, t.path("A/S/T/deep")))].bytes, 1000);

        MeasureOptions skipT;
        skipT.skip = "T";
        w->MeasureOptionClick(skipT);
        QCOMPARE(w->FolderMap1->tree().nodes.front().bytes, 16);
        QCOMPARE(nodeOf(*w, t.path("A/S/T")), -1);
        QVERIFY(nodeOf(*w, t.path("A/S")) > 0);
    }

    // The pointer on a tile: the hint names its folder, its size and its share.
    void hintNamesTheTilesFolder()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = mapShowing(t.path("A"));
        // Inside T's frame, around the tile of deep.
        const MapTile *tile = w->FolderMap1->tileOf(nodeOf(*w, t.path("A/S/T")));
        QVERIFY(tile);
        const QPointF at = tile->rect.topLeft() + QPointF(0.5, 0.5);
        QMouseEvent move(QEvent::MouseMove, at, w->FolderMap1->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->FolderMap1, &move);
        const QString hint = w->FolderMap1->toolTip();
        QVERIFY2(hint.startsWith(QString::fromStdString(t.path("A/S/T")) + QLatin1Char('\n')), qPrintable(hint));
        QVERIFY2(hint.contains(QStringLiteral("% of ")), qPrintable(hint));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w->FolderMap1, &leave);
        QVERIFY(w->FolderMap1->toolTip().isEmpty());
    }

    // A right click on a tile opens the tree's folder menu for its folder; Measure measures it.
    void rightClickOpensTheFolderMenu()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = mapShowing(t.path("A"));
        const QPoint at = tileCentre(*w, t.path("A/S/T/deep"));
        QVERIFY(w->FolderMap1->rect().contains(at));
        QContextMenuEvent right(QContextMenuEvent::Mouse, at, w->FolderMap1->mapToGlobal(at));
        QCoreApplication::sendEvent(w->FolderMap1, &right);
        QCOMPARE(shownItems(*w), (QStringList{"Measure", "Up", "Largest Files...", "File Types...", "Show Files...",
                                             "Open in File Manager", "Copy Path", "Move to Trash...", "Delete Permanently..."}));
        choose(w->pmnuContext, QStringLiteral("Measure"));
        QCOMPARE(w->FWorkingPath, t.path("A/S/T/deep"));
        QCOMPARE(w->FHistory, std::vector<std::string>{t.path("A")});
    }

    // Cancel while the third of three subfolders is read: the graph has no bars and says
    // "Cancelled", but the map has the two that finished with what lies beneath them, and the
    // third, cut, as one hatched tile of what was read of it; the line below the graph says how
    // many finished. A whole measurement takes the line away.
    void cancelLeavesWhatFinishedInTheMap()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/loose.bin", 7);
        // Each holds a file of n bytes and deep/x of 100 n.
        const std::map<std::string, int> sizes{{"a", 1}, {"b", 2}, {"c", 3}};
        for (const auto &[name, n] : sizes) {
            t.file(QByteArray::fromStdString("A/" + name + "/y"), n);
            t.file(QByteArray::fromStdString("A/" + name + "/deep/x"), 100 * n);
        }
        auto w = mapShowing(t.path("A"));
        w->m_engine.setThreadCount(1); // one subfolder after another
        const std::vector<std::string> listed = w->m_engine.GetFolders(t.path("A"));
        const std::string third = listed.at(2);
        int pumpsInThird = 0;
        platform::setPumpHook([&] {
            if (pumpsInThird == 0 && w->lblCurrentFolder->text() != QString::fromStdString(third))
                return;
            // The pump before the third is walked, one for each of its two entries, and the first
            // inside its deep: its own file is counted, deep is not.
            if (++pumpsInThird == 4)
                w->sbtnCancel->click();
        });
        w->tbtnRefreshClick();
        platform::setPumpHook({});
        QCOMPARE(pumpsInThird, 4);
        QCOMPARE(w->BarGraph1->Title.last(), QStringLiteral("Cancelled"));
        QCOMPARE(w->BarGraph1->FBars.Count(), 0);
        QVERIFY(w->lblScanNote->isVisible());
        QCOMPARE(w->lblScanNote->text(), QStringLiteral("Cancelled: 2 of 3 folders finished"));

        const MapTree &tree = w->FolderMap1->tree();
        QVERIFY(!tree.nodes.front().uncached);
        QCOMPARE(tree.nodes.front().childCount, 3u);
        for (const std::string &folder : listed) {
            const int n = sizes.at(folder.substr(folder.rfind('/') + 1));
            const int node = nodeOf(*w, folder);
            QVERIFY2(node > 0, folder.c_str());
            const MapNode &shown = tree.nodes[static_cast<std::size_t>(node)];
            if (folder == third) {
                QVERIFY(shown.uncached);
                QCOMPARE(shown.bytes, n);
                QCOMPARE(shown.childCount, 0u);
                QVERIFY(w->FolderMap1->tileOf(node));
            } else {
                QVERIFY(!shown.uncached);
                QCOMPARE(shown.bytes, 101 * n);
                const int deep = nodeOf(*w, folder + "/deep");
                QVERIFY(deep > 0);
                QCOMPARE(tree.nodes[static_cast<std::size_t>(deep)].bytes, 100 * n);
            }
        }

        w->tbtnRefreshClick();
        QVERIFY(!w->lblScanNote->isVisible());
        QCOMPARE(w->FolderMap1->tree().nodes.size(), std::size_t(7)); // A, a, b, c and their deep
    }

    // The focused bar's folder is outlined in the map.
    void focusedBarIsMarked()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = mapShowing(t.path("A"));
        QCOMPARE(w->FolderMap1->marked(), -1);
        w->BarGraph1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(w->FolderMap1->marked(), nodeOf(*w, t.path("A/S")));
        QTest::keyClick(w->BarGraph1, Qt::Key_Down);
        QTRY_COMPARE(w->FolderMap1->marked(), nodeOf(*w, t.path("A/R")));
        w->ShellTreeView1->setFocus();
        QTRY_COMPARE(w->FolderMap1->marked(), -1);
    }
};

QTEST_MAIN(TestFolderMap)
#include "tst_foldermap.moc"
