/*
 * Drives the main window from the keyboard. Each row of keysWorkTheWindow starts with the focus in
 * the folder tree on A, measuring A first when the row starts in the graph. It types the named
 * keys into whatever widget has the focus at each moment, then checks the shown folder, its title,
 * the back history, the folders opened through UrlCatcher and where the focus ended. Other tests
 * check that moving the focused bar scrolls it into view, that Escape sent from the pump hook
 * cancels a running scan, and that the tool buttons' menus open from three key combinations.
 */
#include "Tree.h"
#include "UrlCatcher.h"
#include "WindowFixture.h"
#include "app/FolderTree.h"
#include "controls/BarGraph.h"
#include "platform/EventPump.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

using Paths = std::vector<std::string>;

// Turns the names in a row's key string into keys; a name missing here gives a default-constructed
// key instead of failing.
const QMap<QString, Qt::Key> Keys{{"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter},
                                  {"Tab", Qt::Key_Tab},       {"Up", Qt::Key_Up},
                                  {"Down", Qt::Key_Down},     {"Home", Qt::Key_Home},
                                  {"End", Qt::Key_End},       {"PageDown", Qt::Key_PageDown},
                                  {"Backspace", Qt::Key_Backspace}};

} // namespace

// Q_DECLARE_METATYPE lets Start be used as a QTest data column.
enum class Start { TreeOnA, GraphOfA };
Q_DECLARE_METATYPE(Start)

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    // Clears any pump hook after each test, since a hook left set would still refer to that test's
    // locals and window.
    void cleanup() { platform::setPumpHook({}); }

    // Each row starts with the focus in the tree on A, or in the graph showing A, types its keys
    // into whatever has the focus, and ends with the focus back where the last scan found it.
    void keysWorkTheWindow_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArray>("shown");
        QTest::addColumn<QByteArrayList>("history");
        QTest::addColumn<int>("explored");
        QTest::addColumn<bool>("inGraph");

        QTest::newRow("Return in the tree measures once")
            << Start::TreeOnA << "Return" << QByteArray("A") << QByteArrayList{} << 0 << false;
        QTest::newRow("Enter in the tree measures too")
            << Start::TreeOnA << "Enter" << QByteArray("A") << QByteArrayList{} << 0 << false;
        // The rows expect A's bars in the order S, then R, with the loose-files bar last; the
        // history gains the folder the graph drilled away from.
        QTest::newRow("Tab reaches the bars, Down moves to the second, Return drills")
            << Start::GraphOfA << "Tab Down Return" << QByteArray("A/R") << QByteArrayList{"A"} << 0 << true;
        QTest::newRow("Return on the first bar drills down")
            << Start::GraphOfA << "Tab Return" << QByteArray("A/S") << QByteArrayList{"A"} << 0 << true;
        QTest::newRow("Up at the first bar stays there")
            << Start::GraphOfA << "Tab Up Return" << QByteArray("A/S") << QByteArrayList{"A"} << 0 << true;
        QTest::newRow("Page Down then Home comes back to the first")
            << Start::GraphOfA << "Tab PageDown Home Return" << QByteArray("A/S") << QByteArrayList{"A"} << 0 << true;
        // End reaches the loose-files bar. Return on it opens A through the URL handler once and
        // leaves the shown folder and history as they were.
        QTest::newRow("Return on the loose-files bar explores")
            << Start::GraphOfA << "Tab End Return" << QByteArray("A") << QByteArrayList{} << 1 << true;
        QTest::newRow("drilling twice, then Backspace goes back")
            << Start::GraphOfA << "Tab Return Return Backspace" << QByteArray("A/S") << QByteArrayList{"A"} << 0
            << true;
    }

    void keysWorkTheWindow()
    {
        QFETCH(Start, start);
        QFETCH(QString, keys);
        QFETCH(QByteArray, shown);
        QFETCH(QByteArrayList, history);
        QFETCH(int, explored);
        QFETCH(bool, inGraph);
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        UrlCatcher urls;
        auto w = newWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->ShellTreeView1->navigateTo(t.path("A"));
        w->ShellTreeView1->setFocus();
        if (start == Start::GraphOfA)
            w->ShellTreeView1DblClick();
        // Double-clicking measures A but leaves the focus in the tree, so Tab is what moves it
        // into the graph.
        QCOMPARE(QApplication::focusWidget(), w->ShellTreeView1);

        for (const QString &key : keys.split(QLatin1Char(' ')))
            QTest::keyClick(QApplication::focusWidget(), Keys.value(key));

        QCOMPARE(w->FWorkingPath, t.path(shown));
        QCOMPARE(w->BarGraph1->Title.first(), QString::fromStdString(t.path(shown)));
        Paths expected;
        for (const QByteArray &entry : history)
            expected.push_back(t.path(entry));
        QCOMPARE(w->FHistory, expected);
        QCOMPARE(urls.opened.size(), explored);
        if (explored)
            QCOMPARE(urls.opened.first(), QUrl::fromLocalFile(QString::fromStdString(t.path("A"))));
        QCOMPARE(QApplication::focusWidget(), inGraph ? static_cast<QWidget *>(w->BarGraph1) : w->ShellTreeView1);
    }

    void downMovesTheFocusedBarIntoView()
    {
        ConfigFolder config;
        Tree t;
        for (int i = 0; i < 40; ++i)
            t.file(QByteArray("A/") + QByteArray::number(i) + "/f", 1000 - i);
        auto w = newWindow();
        // Forty bars at this height overflow the scroll box, so End has to scroll to show the last
        // one.
        w->resize(700, 420);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();
        w->BarGraph1->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->BarGraph1->focusedBar(), w->BarGraph1->FBars[0]);
        QVERIFY(w->BarGraph1->FBars[0]->hasFocus());
        QTest::keyClick(w->BarGraph1, Qt::Key_Down);
        QCOMPARE(w->BarGraph1->focusedBar(), w->BarGraph1->FBars[1]);
        QVERIFY(!w->BarGraph1->FBars[0]->hasFocus());
        QTest::keyClick(w->BarGraph1, Qt::Key_End);
        const TBar *last = w->BarGraph1->FBars[39];
        QCOMPARE(w->BarGraph1->focusedBar(), last);
        const QRect shown = w->BarGraph1->visibleRegion().boundingRect();
        QVERIFY2(shown.contains(last->geometry()), "the last bar is scrolled into view");
    }

    void escapeCancelsAScan()
    {
        ConfigFolder config;
        Tree t;
        makeNavigationTree(t);
        auto w = newWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->m_engine.setThreadCount(1);
        w->FWorkingPath = t.path("A");
        bool sent = false;
        // While the scan runs, Escape is sent once, at the first pump where the status panel is
        // visible, to the focused widget or to the window if nothing has focus.
        platform::setPumpHook([&] {
            if (!sent && w->panStatus->isVisible()) {
                sent = true;
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_Escape);
            }
        });
        w->actFindSizesExecute();
        QVERIFY(sent);
        QCOMPARE(w->BarGraph1->Title.last(), QStringLiteral("Cancelled"));
        QCOMPARE(w->BarGraph1->FBars.Count(), 0);
    }

    void toolButtonMenusOpenFromTheKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }

    void toolButtonMenusOpenFromTheKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ConfigFolder config;
        auto w = newWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        for (QToolButton *button : {w->tbtnFileFilter, w->tbtnBack}) {
            // Enabled so the back button can take the focus and the keys.
            button->setEnabled(true);
            button->setFocus(Qt::TabFocusReason);
            QWidget *opened = nullptr;
            // The menu opens in its own event loop. This zero-delay timer runs inside that loop,
            // records the open popup and closes it, which lets keyClick return.
            QTimer::singleShot(0, [&opened] {
                opened = QApplication::activePopupWidget();
                if (opened)
                    opened->close();
            });
            QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QTRY_VERIFY(opened);
            QCOMPARE(opened, button->menu());
        }
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
