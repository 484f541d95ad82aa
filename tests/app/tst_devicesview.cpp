#include "FreshProcess.h"
#include "PrivateMounts.h"
#include "WindowFixture.h"

#include "app/DeviceBars.h"
#include "app/FolderTree.h"
#include "controls/BarGraph.h"

#include <QLabel>

#include <cstdio>
#include <sys/stat.h>

// Inside the private mounts Qt Test's checks cannot return; these say what failed and end the
// child with a failure.
#define EXPECT(condition)                                                                          \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "line %d: failed: %s\n", __LINE__, #condition);                   \
            return 1;                                                                              \
        }                                                                                          \
    } while (false)

class TestDevicesView : public QObject {
    Q_OBJECT
private slots:
    void startFromTheDisks_data();
    void startFromTheDisks();
    void treeMenuOfTheTopBringsDevicesBack();
};

void TestDevicesView::startFromTheDisks_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("left button") << "left";
    QTest::newRow("right button") << "right";
    QTest::newRow("keyboard alone") << "keys";
}

// The home folder on a tmpfs of its own, with a folder A in it and another tmpfs mounted at B.
void TestDevicesView::startFromTheDisks()
{
    RUN_IN_FRESH_PROCESS();
    QFETCH(QString, how);
    ConfigFolder config;
    QTemporaryDir dir;
    const std::string home = dir.filePath(QStringLiteral("home")).toStdString();
    const int result = inPrivateMounts([&] {
        if (!mountTmpfs(home, "dwhome", "1m") || mkdir((home + "/A").c_str(), 0755) != 0
            || !writeFilledFile(home + "/A/a.bin", 300 * 1024) || !mountTmpfs(home + "/B", "dwother", "1m")
            || !writeFilledFile(home + "/B/b.bin", 10))
            return 77;
        qputenv("HOME", QByteArray::fromStdString(home));
        auto w = newWindow();
        w->show();
        w->activateWindow();
        EXPECT(QTest::qWaitForWindowActive(w.get()));

        // Nothing to measure: the graph shows the file systems, the home folder's first, its
        // bar the share used.
        EXPECT(w->BarGraph1->Title == devicesTitle());
        EXPECT(w->BarGraph1->FBars.Count() >= 1);
        TBar *homeBar = w->BarGraph1->FBars[0];
        EXPECT(homeBar->StringData.toStdString() == home);
        EXPECT(homeBar->Value > 0.25 && homeBar->Value < 0.5);
        EXPECT(homeBar->toolTip().contains(QStringLiteral("tmpfs on dwhome")));
        EXPECT(barFor(*w, home + "/B") == nullptr); // a tmpfs that does not hold home
        EXPECT(!w->lblDiskSpace->isVisible());

        // A click or Return measures the mount point.
        if (how == QStringLiteral("keys")) {
            w->BarGraph1->setFocus();
            EXPECT(w->BarGraph1->focusedBar() == homeBar);
            QTest::keyClick(w->BarGraph1, Qt::Key_Return);
        } else {
            QTest::mousePress(w->BarGraph1, how == QStringLiteral("left") ? Qt::LeftButton : Qt::RightButton, {},
                              homeBar->geometry().topLeft() + QPoint(5, 5));
        }
        EXPECT(w->FWorkingPath == home);
        EXPECT(w->BarGraph1->Title.first() == QString::fromStdString(home));
        EXPECT(barFor(*w, home + "/A") && barFor(*w, home + "/A")->Value == 300 * 1024);
        // Free space in sight, and the subfolder on another file system said in its hint.
        EXPECT(w->lblDiskSpace->isVisible());
        EXPECT(w->lblDiskSpace->text().contains(QStringLiteral("free of 1.00 Mb")));
        EXPECT(!barFor(*w, home + "/A")->toolTip().contains(QStringLiteral("another file system")));
        EXPECT(barFor(*w, home + "/B")->toolTip().contains(QStringLiteral("On another file system")));

        // The key brings the devices back, and Back leaves them as it leaves a folder.
        QTest::keyClick(w.get(), Qt::Key_Home, Qt::AltModifier);
        EXPECT(w->FWorkingPath == DevicesPlace);
        EXPECT(w->BarGraph1->Title == devicesTitle());
        EXPECT(w->FHistory == std::vector<std::string>{home});
        EXPECT(!w->lblDiskSpace->isVisible());
        QTest::keyClick(w.get(), Qt::Key_Left, Qt::AltModifier);
        EXPECT(w->FWorkingPath == home);
        EXPECT(w->BarGraph1->Title.first() == QString::fromStdString(home));
        EXPECT(w->FHistory.empty());
        return 0;
    });
    if (result == -1 || result == 77)
        QSKIP("no private mount namespace with tmpfs mounts can be had here");
    QCOMPARE(result, 0);
}

void TestDevicesView::treeMenuOfTheTopBringsDevicesBack()
{
    ConfigFolder config;
    Tree t;
    t.file("A/S/s.bin", 10);
    auto w = newWindow();
    w->show();
    w->ShellTreeView1->navigateTo(t.path("A"));
    w->ShellTreeView1DblClick();
    QCOMPARE(w->BarGraph1->FBars.Count(), 1);

    // Only the top of the tree offers it.
    w->ShellTreeView1ContextMenu(w->mapToGlobal(QPoint(10, 10)));
    QVERIFY(!shownItems(*w).contains(QStringLiteral("Devices")));
    w->pmnuContext->hide();
    w->ShellTreeView1->navigateTo("/");
    w->ShellTreeView1ContextMenu(w->mapToGlobal(QPoint(10, 10)));
    choose(w->pmnuContext, QStringLiteral("Devices"));
    QCOMPARE(w->BarGraph1->Title, devicesTitle());
    QVERIFY(w->BarGraph1->FBars.Count() > 0);
    QCOMPARE(w->FHistory, std::vector<std::string>{t.path("A")});

    // Asked again, the view is not a second step back.
    w->actDevicesExecute();
    QCOMPARE(w->FHistory, std::vector<std::string>{t.path("A")});

    // The history names the view, and going back to it shows the devices again.
    w->ShellTreeView1->navigateTo(t.path("A/S"));
    w->ShellTreeView1DblClick();
    QCOMPARE(w->FHistory, (std::vector<std::string>{t.path("A"), DevicesPlace}));
    w->pmnuHistoryPopup();
    QStringList captions;
    for (const QAction *item : w->pmnuHistory->actions())
        captions << item->text();
    QCOMPARE(captions, (QStringList{QString::fromStdString(t.path("A")), QStringLiteral("Devices")}));
    w->BackHistoryClick(1);
    QCOMPARE(w->BarGraph1->Title, devicesTitle());
    QVERIFY(w->BarGraph1->FBars.Count() > 0);
    w->tbtnBackClick();
    QCOMPARE(w->FWorkingPath, t.path("A"));
    QCOMPARE(w->BarGraph1->Title.first(), QString::fromStdString(t.path("A")));
    QCOMPARE(w->BarGraph1->FBars.Count(), 1);
}

QTEST_MAIN(TestDevicesView)
#include "tst_devicesview.moc"
