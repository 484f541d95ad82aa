/*
 * Qt Test cases that drive a TfrmDirweight window through its navigation: pressing bars to drill
 * down, Back, the history menu, Forward, Up, the folder tree, Refresh and Explore, with checks on
 * FWorkingPath, FHistory, the graph's title and the Back button after each step. Each test builds
 * its own Tree of folders and its own ConfigFolder, so no test sees another's files or settings. A
 * test either sets FWorkingPath and calls actFindSizesExecute itself, or gets a shown, measured
 * window from windowShowing, and then acts through clicks, keys or slot calls. The helpers in the
 * anonymous namespace press a bar at its laid-out position and scroll the graph's box. cleanup
 * clears the scan pump hook after every test, because keysAndMouseBackButton sets one.
 */
#include "Tree.h"
#include "Patience.h"
#include "UrlCatcher.h"
#include "WindowFixture.h"
#include "app/FolderModel.h"
#include "app/FolderTree.h"
#include "app/ScaledPicture.h"
#include "controls/BarGraph.h"
#include "platform/DirReader.h"
#include "platform/EventPump.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

using Paths = std::vector<std::string>;

// The first title line names the folder on show, so tests compare it with the path they expect
// after each step.
QString shownFolder(const TfrmDirweight &w)
{
    return w.BarGraph1->Title.first();
}

// Presses a mouse button on the bar whose string data is data, as a user would.
void pressBar(TfrmDirweight &w, const std::string &data, Qt::MouseButton button = Qt::LeftButton)
{
    // The layout is computed first so that the bar's geometry matches the bars just measured
    // before the press point is taken from it.
    w.BarGraph1->CalculateLayout();
    TBar *bar = barFor(w, data);
    // QVERIFY returns only from this helper, not from the calling test, so a missing bar skips the
    // press and the caller's next check then fails.
    QVERIFY(bar);
    // The 5-pixel offset puts the press inside the bar rather than on its top-left corner.
    QTest::mousePress(w.BarGraph1, button, {}, bar->geometry().topLeft() + QPoint(5, 5));
}

// A shown window that has measured path.
std::unique_ptr<TfrmDirweight> windowShowing(const std::string &path)
{
    // The window is shown before it measures, so tests that press bars, scroll or wait for
    // activation work on a laid-out, visible widget.
    auto w = newWindow();
    w->show();
    w->FWorkingPath = path;
    w->actFindSizesExecute();
    return w;
}

// A and B of 30 subfolders each, A/s00 (the largest) of 30 too: every one taller than the view.
void makeTallTree(const Tree &t)
{
    for (int i = 0; i < 30; ++i) {
        // The index is zero-padded to two digits: i = 3 gives "03", so names sort the same way as
        // their numbers.
        const QByteArray name = QByteArray::number(i).rightJustified(2, '0');
        // Sizes fall as i grows: A/s03/f is 97 bytes, so A/s00, which also holds every t folder,
        // is the largest.
        t.file("A/s" + name + "/f", 100 - i);
        // A/s00/t00/f is 50 bytes and A/s00/t29/f is 21, giving s00 its own 30 subfolders for the
        // back and history rows.
        t.file("A/s00/t" + name + "/f", 50 - i);
        // B's folders grow instead: u00 holds 1 byte and u29 holds 30.
        t.file("B/u" + name + "/f", 1 + i);
    }
}

QScrollBar *graphScroll(const TfrmDirweight &w)
{
    return w.ScrollBox1->verticalScrollBar();
}

// Scrolls the graph to its bottom, as a user would before moving on.
void scrollDown(const TfrmDirweight &w)
{
    QApplication::processEvents(); // the graph lays out and the box learns its height
    // Without content taller than the view the maximum would be 0, and the later check for a
    // scroll back to the top would prove nothing.
    QVERIFY(graphScroll(w)->maximum() > 0);
    graphScroll(w)->setValue(graphScroll(w)->maximum());
}

} // namespace

// Each slot is a separate test, and Qt Test runs cleanup after every one of them.
class TestNavigation : public QObject {
    Q_OBJECT

private slots:
    // An empty function removes the hook, so even a test that fails before the end of
    // keysAndMouseBackButton leaves no key presses to fire during a later scan.
    void cleanup() { platform::setPumpHook({}); }

    void backFromOneEntry()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = newWindow();
        // The history and the Back button are set by hand, without measuring A/S, so only what
        // Back does is under test.
        w->FHistory = {t.path("A")};
        w->tbtnBack->setEnabled(true);
        w->FWorkingPath = t.path("A/S");
        w->tbtnBack->click();
        QCOMPARE(w->FWorkingPath, t.path("A"));
        QVERIFY(w->FHistory.empty());
        QCOMPARE(shownFolder(*w), QString::fromStdString(t.path("A")));
        QVERIFY(!w->tbtnBack->isEnabled());
    }

    void historyListChoices_data()
    {
        // chosen is the index clicked in the history menu; remaining is how many entries stay
        // afterwards.
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("remaining");
        // Choosing entry i keeps only the entries before it: choosing 1 from {A, A/S, A/R}
        // measures A/S and leaves {A}.
        QTest::newRow("middle entry") << 1 << 1;
        QTest::newRow("oldest entry") << 0 << 0;
        QTest::newRow("newest entry") << 2 << 2;
    }

    void historyListChoices()
    {
        QFETCH(int, chosen);
        QFETCH(int, remaining);
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = newWindow();
        const Paths history = {t.path("A"), t.path("A/S"), t.path("A/R")};
        w->FHistory = history;
        w->tbtnBack->setEnabled(true);
        // The menu is built from FHistory, oldest entry first, as the loop below checks.
        w->pmnuHistoryPopup();
        const QList<QAction *> items = w->pmnuHistory->actions();
        QCOMPARE(items.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(items[i]->text(), QString::fromStdString(history[static_cast<std::size_t>(i)]));
        items[chosen]->trigger();
        QCOMPARE(w->FWorkingPath, history[static_cast<std::size_t>(chosen)]);
        // The history is cut at the chosen entry, which becomes the folder on show rather than
        // staying in the list.
        QCOMPARE(w->FHistory, Paths(history.begin(), history.begin() + remaining));
        // Back is enabled exactly when some history remains, so choosing the oldest entry disables
        // it.
        QCOMPARE(w->tbtnBack->isEnabled(), remaining > 0);
        QCOMPARE(shownFolder(*w), QString::fromStdString(history[static_cast<std::size_t>(chosen)]));
        w->pmnuHistoryPopup(); // rebuilt on every opening
        QCOMPARE(w->pmnuHistory->actions().size(), remaining);
    }

    // Any mouse button drills down, each time pushing the folder it leaves.
    void drillDownWithAnyButton_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }

    void drillDownWithAnyButton()
    {
        QFETCH(Qt::MouseButton, button);
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        // The window measures A first, so each press below leaves a folder that goes onto the
        // history.
        auto w = windowShowing(t.path("A"));
        pressBar(*w, t.path("A/S"), button);
        pressBar(*w, t.path("A/S/T"), button);
        // Two presses push two folders, oldest first; the folder pressed last is the one on show
        // and is not in the history.
        QCOMPARE(w->FHistory, (Paths{t.path("A"), t.path("A/S")}));
        QCOMPARE(w->FWorkingPath, t.path("A/S/T"));
        QCOMPARE(shownFolder(*w), QString::fromStdString(t.path("A/S/T")));
        QVERIFY(w->tbtnBack->isEnabled());
    }

    // Another folder shows from its top; the folder on show measured again stays where it was.
    void newFolderShowsFromItsTop_data()
    {
        QTest::addColumn<QString>("step");
        // fromTop is false only for Refresh, which measures the same folder again and so keeps the
        // scroll position.
        QTest::addColumn<bool>("fromTop");
        QTest::newRow("drill-down") << "drill" << true;
        QTest::newRow("back") << "back" << true;
        QTest::newRow("history entry") << "history" << true;
        QTest::newRow("tree") << "tree" << true;
        QTest::newRow("refresh") << "refresh" << false;
    }

    void newFolderShowsFromItsTop()
    {
        QFETCH(QString, step);
        QFETCH(bool, fromTop);
        ConfigFolder config;
        Tree t;
        makeTallTree(t);
        auto w = windowShowing(t.path("A"));
        // Back and the history need a folder to return to, so the window first drills into A/s00,
        // which is also taller than the view.
        if (step == "back" || step == "history") {
            pressBar(*w, t.path("A/s00"));
            QCOMPARE(w->FWorkingPath, t.path("A/s00"));
        }
        scrollDown(*w);
        // The scroll value is taken after scrolling down, so Refresh must leave it at that same
        // non-zero position.
        const int before = graphScroll(*w)->value();
        if (step == "drill")
            pressBar(*w, t.path("A/s00"));
        else if (step == "back")
            w->tbtnBackClick();
        else if (step == "history")
            w->BackHistoryClick(0);
        else if (step == "tree") {
            // The tree is moved to B and then double-clicked, as a user chooses a folder there.
            w->ShellTreeView1->navigateTo(t.path("B"));
            w->ShellTreeView1DblClick();
        } else
            w->tbtnRefreshClick();
        // Events are processed so the new graph lays out and the box's maximum reflects the new
        // folder before its value is read.
        QApplication::processEvents();
        QVERIFY(graphScroll(*w)->maximum() > 0);
        QCOMPARE(graphScroll(*w)->value(), fromTop ? 0 : before);
    }

    // The folder on show removed from disk: the tree goes to the folder above as soon as it
    // notices, and Refresh keeps the graph but says that its folder is gone.
    void refreshOfARemovedFolderSaysSo()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = windowShowing(t.path("A/S"));
        QCOMPARE(w->ShellTreeView1->selectedPath(), t.path("A/S"));
        const QStringList title = w->BarGraph1->Title;
        // The bar count is kept to show that Refresh of a removed folder leaves the old bars in
        // place.
        const int bars = w->BarGraph1->FBars.Count();
        QVERIFY(QDir(QString::fromStdString(t.path("A/S"))).removeRecursively());
        const QByteArray gone = QByteArray::fromStdString(t.path("A/S"));
        // The tree's model notices the removal only after some delay, so the test waits up to
        // PatienceMs for the path's index to become invalid.
        QTRY_VERIFY_WITH_TIMEOUT(!w->ShellTreeView1->folderModel()->pathIndex(gone).isValid(), PatienceMs);
        QCOMPARE(w->ShellTreeView1->selectedPath(), t.path("A"));
        w->tbtnRefreshClick();
        // Refresh keeps every old title line and adds one line saying the folder is gone.
        QCOMPARE(w->BarGraph1->Title, title + QStringList{"This folder is no longer on disk"});
        QCOMPARE(w->BarGraph1->FBars.Count(), bars);
        QCOMPARE(w->ShellTreeView1->selectedPath(), t.path("A"));
        // A second Refresh does not add the notice a second time, as the count of that line
        // checks.
        w->tbtnRefreshClick();
        QCOMPARE(w->BarGraph1->Title.count(QStringLiteral("This folder is no longer on disk")), 1);
    }

    void looseFilesBarOpensTheFileManager()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        UrlCatcher urls;
        auto w = windowShowing(t.path("A"));
        const int bars = w->BarGraph1->FBars.Count();
        // The loose-files bar's data is "*" followed by the folder's path; pressing it opens that
        // folder in the file manager instead of drilling down.
        pressBar(*w, "*" + t.path("A"));
        QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(t.path("A")))});
        QCOMPARE(w->FWorkingPath, t.path("A"));
        QVERIFY(w->FHistory.empty());
        // The history, the path and the bars stay as they were, so this press is not a navigation
        // step.
        QCOMPARE(w->BarGraph1->FBars.Count(), bars);
    }

    // With no program to open a folder, the window says so, naming it; Qt would tell only stderr.
    void failedOpenIsSaid_data()
    {
        QTest::addColumn<bool>("filesBar");
        QTest::newRow("Explore") << false;
        QTest::newRow("the files bar") << true;
    }

    void failedOpenIsSaid()
    {
        QFETCH(bool, filesBar);
        // Only the offscreen platform is sure to have nothing that opens a folder.
        if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
            QSKIP("needs the offscreen platform");
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = windowShowing(t.path("A"));
        // The placeholder text makes the failure message say plainly when no message box appeared.
        QString said = QStringLiteral("(no message)");
        // The handler records the message box's text and accepts it, so the modal call returns and
        // the test can go on.
        whenModalShows([&said](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            QVERIFY(box);
            said = box->text();
            box->accept();
        });
        if (filesBar)
            pressBar(*w, "*" + t.path("A"));
        else
            w->tbtnExplore->click();
        // QVERIFY2 prints what the box said when it does not name the folder.
        QVERIFY2(said.contains(QString::fromStdString(t.path("A"))), qPrintable(said));
        QCOMPARE(w->FWorkingPath, t.path("A"));
    }

    void backToADeletedFolderKeepsTheGraph()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        UrlCatcher urls;
        auto w = newWindow();
        // The only history entry names a folder that Tree never creates.
        w->FHistory = {t.path("gone")};
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();
        const QStringList title = w->BarGraph1->Title;
        // Back takes the entry and pops the history, yet the graph and title of A stay, since
        // there is nothing on disk to measure.
        w->tbtnBackClick();
        QCOMPARE(w->FWorkingPath, t.path("gone"));
        QVERIFY(w->FHistory.empty());
        QCOMPARE(w->BarGraph1->Title, title);
        w->tbtnExploreClick();
        QCOMPARE(urls.opened.size(), 1); // asked, and the file manager finds nothing: no message of ours
    }

    void exploreAndRefreshBeforeAnyFolder()
    {
        ConfigFolder config;
        UrlCatcher urls;
        auto w = newWindow();
        // Before any folder has been measured, Explore asks to open nothing and Refresh measures
        // nothing.
        w->tbtnExploreClick();
        w->tbtnRefreshClick();
        QVERIFY(urls.opened.isEmpty());
        // The title stays as the two prompt lines shown by a new window.
        QCOMPARE(w->BarGraph1->Title, (QStringList{QStringLiteral("Double click a location on the left"),
                                                   QStringLiteral("or click a file system below to measure it")}));
    }

    // Explore, Refresh and Map act on the folder on show: off until one is.
    void toolsOffUntilAFolderShows()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = newWindow();
        // The three tools' states are read together so each check compares all of them at once.
        const auto enabled = [&] {
            return QList<bool>{w->tbtnExplore->isEnabled(), w->tbtnRefresh->isEnabled(), w->tbtnMap->isEnabled()};
        };
        QCOMPARE(enabled(), QList<bool>({false, false, false}));
        // Measuring a folder that does not exist leaves the tools off, since no folder is on show.
        w->FWorkingPath = t.path("gone");
        w->actFindSizesExecute();
        QCOMPARE(enabled(), QList<bool>({false, false, false}));
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();
        QCOMPARE(enabled(), QList<bool>({true, true, true}));
    }

    void exploreOpensTheShownFolder()
    {
        ConfigFolder config;
        Tree t;
        // The space and the ampersand must reach the file manager as part of the path, so the
        // opened URL has to equal the local-file URL exactly.
        t.folder("A b&c");
        UrlCatcher urls;
        auto w = windowShowing(t.path("A b&c"));
        w->tbtnExplore->click();
        QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(t.path("A b&c")))});
    }

    // Refresh forgets the active filter's sizes only: another filter's stay in the cache.
    void refreshShowsChangesAndKeepsOtherFilters()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = newWindow();
        // Each filter is a name and a pattern separated by "=".
        w->FFilters = {"Bins=*.bin", "Texts=*.txt"};
        w->FWorkingPath = t.path("A");
        // Two clicks measure A under two different filters, so the cache holds sizes for both
        // before a file is added.
        w->FilterClick(2);
        w->FilterClick(0);
        QCOMPARE(w->BarGraph1->Title.last(), QStringLiteral("Total Size: 1.09 Kb"));
        // The new 1024-byte file falls under filter 0, whose total later grows from 1.09 Kb to
        // 2.09 Kb, as a Kb here is 1024 bytes.
        t.file("A/S/T/deep/more.bin", 1024);
        w->FilterClick(0);
        QCOMPARE(w->BarGraph1->Title.last(), QStringLiteral("Total Size: 1.09 Kb")); // cached
        w->tbtnRefresh->click();
        // Refresh drops only the active filter's cached sizes and reads the disk again, which now
        // includes the new file.
        QCOMPARE(w->BarGraph1->Title.last(), QStringLiteral("Total Size: 2.09 Kb"));
        // The other filter's sizes for A/S/T/, a key with a trailing slash, are still in the cache
        // after the Refresh.
        QVERIFY(w->m_engine.folderCache().entries().at(t.path("A/S/T/")).FilterHasSizeInfo("*.txt"));
    }

    // Going back reads only the folder itself and its immediate subfolders from disk; deeper
    // totals come from the cache.
    void backReadsDeeperTotalsFromTheCache()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = windowShowing(t.path("A"));
        pressBar(*w, t.path("A/S"));
        // The reader's count of opened folders is kept before Back, so only the folders Back opens
        // are counted.
        const std::uint64_t before = platform::DirReader::openedCount();
        w->tbtnBack->click();
        // A listed twice (subfolders, loose files), then S and R walked one level each.
        QCOMPARE(platform::DirReader::openedCount() - before, 4u);
        QCOMPARE(shownFolder(*w), QString::fromStdString(t.path("A")));
    }

    void keysAndMouseBackButton()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = windowShowing(t.path("A"));
        // Key clicks go to the active window, so the test waits until this one is active before
        // sending them.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        pressBar(*w, t.path("A/S"));
        pressBar(*w, t.path("A/S/T"));
        QTest::keyClick(w.get(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(w->FWorkingPath, t.path("A/S"));
        // The mouse's back button is pressed on the graph, on the first bar, and steps back as
        // Alt+Left did.
        QTest::mousePress(w->BarGraph1, Qt::BackButton, {}, w->BarGraph1->FBars[0]->geometry().topLeft() + QPoint(5, 5));
        QCOMPARE(w->FWorkingPath, t.path("A"));
        QVERIFY(w->FHistory.empty());

        // A new 4096-byte file is added to A, so F5's re-measure must show it as 4.00 Kb, that is
        // 4096 / 1024, at the start of the first bar's label.
        t.file("A/new.bin", 4096);
        QTest::keyClick(w.get(), Qt::Key_F5);
        QCOMPARE(w->BarGraph1->FBars[0]->BarLabel.left(7), QStringLiteral("4.00 Kb"));

        // While a scan runs the keys do nothing.
        w->FHistory = {t.path("A/R")};
        // The pump hook can run many times during one scan; the counter limits the key and mouse
        // presses to the first call.
        int pumps = 0;
        platform::setPumpHook([&] {
            if (++pumps == 1) {
                QTest::keyClick(w.get(), Qt::Key_Left, Qt::AltModifier);
                QTest::mousePress(w->BarGraph1, Qt::BackButton, {}, QPoint(5, 5));
            }
        });
        // Refresh starts a scan, and the hook sends Alt+Left and the back button while that scan
        // runs.
        w->tbtnRefreshClick();
        // The history entry and the path are unchanged, so neither input took effect during the
        // scan.
        QCOMPARE(w->FHistory, Paths{t.path("A/R")});
        QCOMPARE(w->FWorkingPath, t.path("A"));
    }

    // Up measures the folder above the one on show, which goes onto the history as for any
    // folder chosen; at "/" there is none above: Up does nothing and the tree's menu has it off.
    void upMeasuresTheFolderAbove_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("above");
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("subfolder, Alt+Up") << "A/S" << "A" << false;
        // The trailing slash must not count as a level: the folder above A/S/ is still A.
        QTest::newRow("subfolder given with a trailing /, the tree's menu") << "A/S/" << "A" << true;
        QTest::newRow("at /, Alt+Up") << "/" << "" << false;
        QTest::newRow("at /, the tree's menu") << "/" << "" << true;
    }

    void upMeasuresTheFolderAbove()
    {
        QFETCH(QString, shown);
        QFETCH(QString, above);
        QFETCH(bool, byMenu);
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = newWindow();
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // "/" is kept as the real root; every other row is a path under the Tree's own root.
        const std::string from = shown == "/" ? std::string("/") : t.path(shown.toUtf8());
        w->FWorkingPath = from;
        if (shown == "/")
            w->ShellTreeView1->navigateTo(t.root()); // measuring the whole disk would take long
        else
            w->actFindSizesExecute();
        if (byMenu) {
            w->ShellTreeView1ContextMenu(QPoint(10, 10));
            QAction *up = nullptr;
            // The loop keeps the action whose text is "Up", and it stays null if the menu has
            // none.
            for (QAction *item : w->pmnuContext->actions())
                up = item->text() == QStringLiteral("Up") ? item : up;
            QVERIFY(up);
            QCOMPARE(up->isEnabled(), !above.isEmpty());
            // The menu is hidden first, as after a real choice, and the action is then triggered
            // directly.
            w->pmnuContext->hide();
            up->trigger();
        } else {
            QTest::keyClick(w.get(), Qt::Key_Up, Qt::AltModifier);
        }
        // At "/" there is no folder above, so both the path and the history stay as they were.
        if (above.isEmpty()) {
            QCOMPARE(w->FWorkingPath, from);
            QVERIFY(w->FHistory.empty());
            return;
        }
        QCOMPARE(w->FWorkingPath, t.path(above.toUtf8()));
        QCOMPARE(shownFolder(*w), QString::fromStdString(t.path(above.toUtf8())));
        // The folder left by Up goes onto the history like any other step forward.
        QCOMPARE(w->FHistory, Paths{from});
        QVERIFY(w->tbtnBack->isEnabled());
    }

    // Back, the history list and the mouse's back button step back; Alt+Right and the mouse's
    // forward button retrace those steps, nearest first, each onto the history again. The history
    // list behaves as it always did.
    void forwardRetracesTheStepsBack()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = windowShowing(t.path("A"));
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        pressBar(*w, t.path("A/S"));
        pressBar(*w, t.path("A/S/T"));
        const auto forwardKey = [&] { QTest::keyClick(w.get(), Qt::Key_Right, Qt::AltModifier); };
        const auto forwardButton = [&] { QTest::mousePress(w->BarGraph1, Qt::ForwardButton, {}, QPoint(5, 5)); };

        // Two steps back, by key and by mouse button, bring the window back to A with an empty
        // history.
        QTest::keyClick(w.get(), Qt::Key_Left, Qt::AltModifier);
        QTest::mousePress(w->BarGraph1, Qt::BackButton, {}, QPoint(5, 5));
        QCOMPARE(w->FWorkingPath, t.path("A"));
        QVERIFY(w->FHistory.empty());
        forwardKey();
        QCOMPARE(w->FWorkingPath, t.path("A/S"));
        QCOMPARE(shownFolder(*w), QString::fromStdString(t.path("A/S")));
        forwardButton();
        QCOMPARE(w->FWorkingPath, t.path("A/S/T"));
        // Retracing both steps pushes A and A/S onto the history again, as drilling down did.
        QCOMPARE(w->FHistory, (Paths{t.path("A"), t.path("A/S")}));
        QVERIFY(w->tbtnBack->isEnabled());
        forwardKey(); // nothing further ahead
        QCOMPARE(w->FWorkingPath, t.path("A/S/T"));
        QCOMPARE(w->FHistory, (Paths{t.path("A"), t.path("A/S")}));

        w->pmnuHistoryPopup();
        // Choosing the oldest entry in the history list clears the history, yet Forward can still
        // retrace both steps from there.
        w->pmnuHistory->actions().at(0)->trigger();
        QCOMPARE(w->FWorkingPath, t.path("A"));
        QVERIFY(w->FHistory.empty());
        QVERIFY(!w->tbtnBack->isEnabled());
        forwardKey();
        QCOMPARE(w->FWorkingPath, t.path("A/S"));
        forwardKey();
        QCOMPARE(w->FWorkingPath, t.path("A/S/T"));
        QCOMPARE(w->FHistory, (Paths{t.path("A"), t.path("A/S")}));
    }

    // After Back, a folder chosen anew ends the way forward; measuring the same folder again
    // does not.
    void aNewFolderEndsTheWayForward_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("forwardStays");
        // forwardStays is true only for Refresh, which measures the same folder again and does not
        // end the way forward.
        QTest::newRow("drill-down") << "bar" << false;
        QTest::newRow("tree") << "tree" << false;
        QTest::newRow("up") << "up" << false;
        QTest::newRow("refresh") << "refresh" << true;
    }

    void aNewFolderEndsTheWayForward()
    {
        QFETCH(QString, step);
        QFETCH(bool, forwardStays);
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = windowShowing(t.path("A"));
        pressBar(*w, t.path("A/S"));
        w->tbtnBackClick();
        QCOMPARE(w->FWorkingPath, t.path("A"));
        if (step == "bar") {
            pressBar(*w, t.path("A/R"));
        } else if (step == "tree") {
            w->ShellTreeView1->navigateTo(t.path("A/R"));
            w->ShellTreeView1DblClick();
        } else if (step == "up") {
            w->actUpExecute();
        } else {
            w->tbtnRefreshClick();
        }
        // The path and the history are taken before Forward, so an ended way forward must leave
        // both unchanged.
        const std::string there = w->FWorkingPath;
        const Paths history = w->FHistory;
        w->actForwardExecute();
        // After Refresh, Forward still reaches A/S, the folder that Back left.
        QCOMPARE(w->FWorkingPath, forwardStays ? t.path("A/S") : there);
        if (!forwardStays)
            QCOMPARE(w->FHistory, history);
    }

    // A step back, or up, gives the keyboard focus to the bar of the folder just left, not to
    // the first bar.
    void stepBackFocusesTheBarOfTheFolderLeft_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("Backspace") << "back";
        QTest::newRow("history list") << "history";
        QTest::newRow("Alt+Up") << "up";
    }

    void stepBackFocusesTheBarOfTheFolderLeft()
    {
        QFETCH(QString, step);
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = windowShowing(t.path("A"));
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Tab focus lands on the first bar, which the check shows is A/S.
        w->BarGraph1->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->BarGraph1->focusedBar(), barFor(*w, t.path("A/S")));
        // Down moves focus to the next bar and Return drills into it, which the check shows is
        // A/R.
        QTest::keyClick(w->BarGraph1, Qt::Key_Down);
        QTest::keyClick(w->BarGraph1, Qt::Key_Return);
        QCOMPARE(w->FWorkingPath, t.path("A/R"));
        QVERIFY(w->BarGraph1->hasFocus());
        if (step == "back") {
            QTest::keyClick(w->BarGraph1, Qt::Key_Backspace);
        } else if (step == "history") {
            w->pmnuHistoryPopup();
            w->pmnuHistory->actions().at(0)->trigger();
        } else {
            QTest::keyClick(w->BarGraph1, Qt::Key_Up, Qt::AltModifier);
        }
        QCOMPARE(w->FWorkingPath, t.path("A"));
        QVERIFY(w->BarGraph1->hasFocus());
        // The bar is checked to exist first, so the comparison cannot pass merely because both
        // sides are null.
        QVERIFY(barFor(*w, t.path("A/R")));
        QCOMPARE(w->BarGraph1->focusedBar(), barFor(*w, t.path("A/R")));
    }

    // A folder whose name is not UTF-8: the tree, the bars and the file manager all get its
    // bytes, never the U+FFFD it shows as.
    void namesOfAnyBytes()
    {
        ConfigFolder config;
        Tree t;
        // The byte 0xFF is not valid UTF-8, so this folder's name cannot survive a round trip
        // through text.
        t.file("bad\xff/loose.bin", 10);
        UrlCatcher urls;
        auto w = newWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        FolderModel &model = *w->ShellTreeView1->folderModel();
        const QByteArray root = QByteArray::fromStdString(t.root());
        w->ShellTreeView1->navigateTo(t.root());
        // The selected root is expanded, and the test waits until the model lists the odd-named
        // child before using its index.
        w->ShellTreeView1->expandSelected();
        QTRY_VERIFY(model.pathIndex(root + "/bad\xff").isValid());
        const QModelIndex bad = model.pathIndex(root + "/bad\xff");
        w->ShellTreeView1->setCurrentIndex(bad);
        w->ShellTreeView1->scrollTo(bad);
        // The test waits until the row is inside the viewport, so the click coordinates hit it.
        QTRY_VERIFY(w->ShellTreeView1->viewport()->rect().contains(w->ShellTreeView1->visualRect(bad)));
        const QPoint at = w->ShellTreeView1->visualRect(bad).center();
        // A single click selects the row before the double click measures it, as a user does.
        QTest::mouseClick(w->ShellTreeView1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->ShellTreeView1->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(w->FWorkingPath, t.path("bad\xff"));

        w->tbtnExploreClick();
        pressBar(*w, "*" + t.path("bad\xff"));
        // Explore and the loose-files bar each open one URL.
        QCOMPARE(urls.opened.size(), 2);
        for (const QUrl &url : urls.opened) {
            // The raw byte appears percent-encoded as %FF, never as an encoded replacement
            // character.
            QVERIFY2(url.toEncoded().endsWith("/bad%FF"), url.toEncoded().constData());
            // Decoding the URL gives the same local name as decoding the folder's own bytes.
            QCOMPARE(url.toLocalFile(), QFile::decodeName(QByteArray::fromStdString(t.path("bad\xff"))));
        }
    }

    void logoOpensTheWebSiteOnALeftClick()
    {
        ConfigFolder config;
        UrlCatcher urls;
        auto w = newWindow();
        w->show();
        // Right and middle clicks on the logo open nothing.
        QTest::mouseClick(w->Image1, Qt::RightButton);
        QTest::mouseClick(w->Image1, Qt::MiddleButton);
        QVERIFY(urls.opened.isEmpty());
        QTest::mouseClick(w->Image1, Qt::LeftButton);
        QCOMPARE(urls.opened.size(), 1);
        // Only the host is compared with the one in DIRWEIGHT_WEBSITE_URL.
        QCOMPARE(urls.opened.first().host(), QUrl(QStringLiteral(DIRWEIGHT_WEBSITE_URL)).host());
    }
};

// QTEST_MAIN supplies main and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
