#include "Tree.h"
#include "WindowFixture.h"
#include "app/FolderModel.h"
#include "app/FolderTree.h"
#include "app/ScanFolderModel.h"
#include "controls/Bar.h"
#include "controls/BarGraph.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

const std::string ncduExport = DIRWEIGHT_TEST_DATA "/ncdu-1.18.json";
const std::string scanned = "/tmp/dirweight-fixture/tree";

QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// The window opens a scan read from a file: its folders in a tree of their own, measured as a
// folder on disk is, with what needs the real folder off.
class TestOpenScan : public QObject {
    Q_OBJECT

private slots:
    void showsTheScan()
    {
        ConfigFolder config;
        auto w = newWindow();
        w->show();
        w->openScan(ncduExport);
        QCOMPARE(w->BarGraph1->Title.value(0), QString::fromStdString(scanned));
        QCOMPARE(w->BarGraph1->Title.value(2), QStringLiteral("Total Size: 986.35 Kb"));
        QVERIFY(barFor(*w, scanned + "/b"));
        QVERIFY(w->tvScan->isVisible());
        const QString node = w->tvScan->model()->index(0, 0).data().toString();
        QVERIFY2(node.startsWith(QString::fromStdString("Scan of " + scanned + " (ncdu 1.18, ")), qPrintable(node));
        QVERIFY(!w->tbtnExplore->isEnabled());

        // A subfolder's bar opens it from the scan; its menu has nothing that acts on a disk.
        w->BarGraph1BarMouseDown(barFor(*w, scanned + "/b"));
        QCOMPARE(w->BarGraph1->Title.value(0), QString::fromStdString(scanned + "/b"));
        QCOMPARE(w->FHistory, std::vector<std::string>{scanned});
        w->tbtnBackClick();
        w->BarGraph1ContextMenu(barFor(*w, scanned + "/a"), QPoint(10, 10));
        for (const QString text : {QStringLiteral("Open in File Manager"), QStringLiteral("Move to Trash..."),
                                   QStringLiteral("Delete Permanently...")}) {
            QAction *action = actionNamed(w->pmnuContext, text);
            QVERIFY(action);
            QVERIFY(!action->isEnabled());
            QVERIFY(action->toolTip().contains(QStringLiteral("read from a file")));
        }
        QVERIFY(actionNamed(w->pmnuContext, QStringLiteral("Open"))->isEnabled());
        w->pmnuContext->hide();

        // A folder of the disk's tree leaves the scan.
        Tree disk;
        disk.file("D/x.bin", 7);
        w->ShellTreeView1->navigateTo(disk.path("D"));
        w->ShellTreeView1DblClick();
        QCOMPARE(w->BarGraph1->Title.value(0), QString::fromStdString(disk.path("D")));
        QVERIFY(w->tbtnExplore->isEnabled());
        QVERIFY(w->FHistory.empty());
    }

    // Within a scan, Up goes to the folder above in the scan, and Back and Forward step through
    // the scan's folders; at the scan's folder Up is off, though the disk has folders above it.
    // A folder of the disk's tree leaves the scan, and Forward with it.
    void upAndForwardWithinTheScan()
    {
        ConfigFolder config;
        auto w = newWindow();
        w->show();
        w->openScan(ncduExport);
        w->BarGraph1BarMouseDown(barFor(*w, scanned + "/a"));
        w->BarGraph1BarMouseDown(barFor(*w, scanned + "/a/deep"));
        w->actUpExecute();
        QCOMPARE(w->FWorkingPath, scanned + "/a");
        QCOMPARE(w->BarGraph1->Title.value(0), QString::fromStdString(scanned + "/a"));
        w->actUpExecute();
        QCOMPARE(w->FWorkingPath, scanned);
        const std::vector<std::string> history{scanned, scanned + "/a", scanned + "/a/deep", scanned + "/a"};
        QCOMPARE(w->FHistory, history);
        w->ScanTreeContextMenu(QPoint(10, 10));
        QAction *up = actionNamed(w->pmnuContext, QStringLiteral("Up"));
        QVERIFY(up);
        QVERIFY(!up->isEnabled());
        w->pmnuContext->hide();
        w->actUpExecute();
        QCOMPARE(w->FWorkingPath, scanned);
        QCOMPARE(w->FHistory, history);

        w->tbtnBackClick();
        QCOMPARE(w->FWorkingPath, scanned + "/a");
        w->actForwardExecute();
        QCOMPARE(w->FWorkingPath, scanned);
        w->tbtnBackClick();
        Tree disk;
        disk.file("D/x.bin", 7);
        w->ShellTreeView1->navigateTo(disk.path("D"));
        w->ShellTreeView1DblClick();
        w->actForwardExecute();
        QCOMPARE(w->FWorkingPath, disk.path("D"));
        QVERIFY(w->FHistory.empty());
    }

    // A file lists folders in the order they were met; the scan's tree lists them by name, as
    // the disk's tree does.
    void scanTreeListsFoldersByName()
    {
        ConfigFolder config;
        const QByteArrayList met = {"b10", "a", "B2", "b9", "C"};
        QByteArray json = "[1,2,{\"progname\":\"test\"},[{\"name\":\"/srv\"}";
        Tree disk;
        for (const QByteArray &name : met) {
            json += ",[{\"name\":\"" + name + "\"}]";
            disk.folder(name);
        }
        json += "]]";
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("scan")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(json) == json.size());
        file.close();
        auto w = newWindow();
        w->show();
        w->openScan(QFile::encodeName(file.fileName()).toStdString());
        const QAbstractItemModel &scan = *w->tvScan->model();
        const QModelIndex top = scan.index(0, 0);
        QStringList scanOrder;
        for (int row = 0; row < scan.rowCount(top); ++row)
            scanOrder << scan.index(row, 0, top).data().toString();
        QCOMPARE(scanOrder, (QStringList{"a", "B2", "b9", "b10", "C"}));

        FolderModel &tree = *w->ShellTreeView1->folderModel();
        const QByteArray root = QByteArray::fromStdString(disk.root());
        w->ShellTreeView1->navigateTo(disk.root());
        w->ShellTreeView1->expandSelected();
        QTRY_COMPARE(tree.rowCount(tree.pathIndex(root)), met.size());
        QStringList diskOrder;
        for (int row = 0; row < met.size(); ++row)
            diskOrder << tree.index(row, 0, tree.pathIndex(root)).data().toString();
        QCOMPARE(diskOrder, scanOrder);
    }

    // An export of ncdu -o has no extension of its own: the file dialog shows every file at first.
    void openScanShowsEveryFile()
    {
        ConfigFolder config;
        auto w = newWindow();
        w->show();
        QString shown = QStringLiteral("(no file dialog)");
        QStringList offered;
        whenModalShows([&](QDialog *dialog) {
            if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
                shown = files->selectedNameFilter();
                offered = files->nameFilters();
            }
            dialog->reject();
        });
        w->actOpenScanExecute();
        QCOMPARE(shown, QStringLiteral("All files (*)"));
        QCOMPARE(offered.filter(QStringLiteral("(*.json)")).size(), 1);
    }

    // A file that is no scan is said in a message box, not the unexpected-error report, and the
    // window keeps the scan it showed.
    void badFileKeepsWhatWasShown()
    {
        ConfigFolder config;
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("bad.json"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("[1,2,{},[{\"name\":\"/srv\"},{\"name\":\"f\",\"asize\":-3}]]") > 0);
        file.close();
        auto w = newWindow();
        w->show();
        w->openScan(ncduExport);
        const QStringList title = w->BarGraph1->Title;
        QString shown;
        bool messageBox = false;
        whenModalShows([&](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            messageBox = box != nullptr;
            if (box)
                shown = box->text();
            dialog->close();
        });
        w->openScan(QFile::encodeName(bad).toStdString());
        QVERIFY(messageBox);
        QCOMPARE(shown, "This file cannot be read as a scan:\n\n" + bad + ": line 1, byte 45: \"asize\" is a negative size");
        QCOMPARE(w->BarGraph1->Title, title);
        QCOMPARE(w->FWorkingPath, scanned);
        QVERIFY(!w->tbtnExplore->isEnabled());
    }
};

QTEST_MAIN(TestOpenScan)
#include "tst_openscan.moc"
