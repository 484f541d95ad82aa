/*
 * Checks FolderTree and its FolderModel against folders made with Tree. Listings arrive
 * asynchronously, so each check polls with a QTRY macro for up to PatienceMs. The tests navigate
 * or expand, then read a folder's rows through pathIndex, which takes the path as bytes, and
 * rowNames, which collects each row's displayed text in row order. They cover what a listing shows
 * and leaves out, rows made by navigation before their parent is listed, changes on disk, names
 * that are not UTF-8, scrolling, batched insertion and kernel folders.
 */
#include "Patience.h"
#include "Tree.h"
#include "app/FolderModel.h"
#include "app/FolderTree.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QStringList rowNames(const FolderModel &model, const QModelIndex &parent)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.index(row, 0, parent).data().toString();
    return names;
}

} // namespace

class TestFolderTree : public QObject {
    Q_OBJECT

private slots:
    void expandListsFoldersOnlyAndOpensNoFile()
    {
        Tree t;
        for (const char *name : {"b", "A", ".hidden", "A/inner"})
            t.folder(name);
        t.file("notes.txt", 10);
        t.symlink("link", "A");
        t.symlink("dangling", "nowhere");
        // Opening a FIFO for reading blocks until a writer comes: the listing must never try.
        QVERIFY(mkfifo(t.path("pipe").c_str(), 0600) == 0);

        FolderTree tree;
        tree.navigateTo(t.root());
        tree.expandSelected();
        const QString root = QString::fromStdString(t.root());
        QCOMPARE(tree.selectedPath(), t.root());
        FolderModel &model = *tree.folderModel();
        // The file, the dangling link and the FIFO are absent; the link to A is listed as a
        // folder, and the hidden folder is shown.
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(model, model.pathIndex(root.toUtf8())),
                     (QStringList{".hidden", "A", "b", "link"}), PatienceMs);
        // Folder rows cannot be renamed in place.
        QVERIFY(!model.flags(model.pathIndex((root + "/A").toUtf8())).testFlag(Qt::ItemIsEditable));
    }

    void navigatingShowsTheFolderBeforeItsParentsAreListed()
    {
        Tree t;
        t.folder("a/b/c");
        t.folder("a/b/sibling");

        FolderTree tree;
        // The selection holds at once, before anything is listed; after b's listing, c appears
        // only once and is still selected.
        tree.navigateTo(t.path("a/b/c"));
        QCOMPARE(tree.selectedPath(), t.path("a/b/c"));

        FolderModel &model = *tree.folderModel();
        const QString b = QString::fromStdString(t.path("a/b"));
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(model, model.pathIndex(b.toUtf8())), (QStringList{"c", "sibling"}), PatienceMs);
        QCOMPARE(tree.selectedPath(), t.path("a/b/c"));
    }

    void listingDropsAFolderThatIsNotThere()
    {
        Tree t;
        t.folder("real");

        FolderTree tree;
        // Navigating to a missing folder still leaves the root's listing with just the real
        // folder.
        tree.navigateTo(t.path("gone"));
        FolderModel &model = *tree.folderModel();
        const QString root = QString::fromStdString(t.root());
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(model, model.pathIndex(root.toUtf8())), QStringList{"real"}, PatienceMs);
    }

    void expandedFoldersFollowChanges()
    {
        Tree t;
        t.folder("old");

        FolderTree tree;
        tree.navigateTo(t.root());
        tree.expandSelected();
        FolderModel &model = *tree.folderModel();
        const QString root = QString::fromStdString(t.root());
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(model, model.pathIndex(root.toUtf8())), QStringList{"old"}, PatienceMs);

        // Both changes come after the root was listed and expanded, so the new row can only come
        // from the model following the change.
        t.folder("new");
        QVERIFY(QDir(root).rmdir(QStringLiteral("old")));
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(model, model.pathIndex(root.toUtf8())), QStringList{"new"}, PatienceMs);
    }

    // Names that are not UTF-8 show alike but stay apart, and a row gives back its own bytes.
    void namesOfAnyBytesKeepTheirBytes()
    {
        Tree t;
        // The two names differ only in a byte that is not UTF-8. Both display with a U+FFFD
        // replacement, yet each keeps its own row, and selecting it gives back its own path.
        t.folder("bad\xff");
        t.folder("bad\xfe");
        FolderTree tree;
        tree.navigateTo(t.root());
        tree.expandSelected();
        FolderModel &model = *tree.folderModel();
        const QByteArray root = QByteArray::fromStdString(t.root());
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(model.pathIndex(root)), 2, PatienceMs);
        for (const QByteArray &name : {QByteArray("bad\xff"), QByteArray("bad\xfe")}) {
            const QModelIndex row = model.pathIndex(root + "/" + name);
            QVERIFY(row.isValid());
            QCOMPARE(row.data().toString(), QStringLiteral("bad\uFFFD"));
            tree.setCurrentIndex(row);
            QCOMPARE(tree.selectedPath(), t.path(name));
        }
    }

    // Folders listed above it later do not push the folder navigated to off the top.
    void navigatedFolderStaysAtTheTop()
    {
        Tree t;
        for (int i = 0; i < 30; ++i) {
            // Thirty a-folders sort before m and thirty z-folders after it, so the root has 30 +
            // 30 + 1 = 61 rows, and m's row is pushed down as the a-rows arrive.
            t.folder("a" + QByteArray::number(i));
            t.folder("z" + QByteArray::number(i));
        }
        t.folder("m/target");
        FolderTree tree;
        // A small, shown widget, so the rows overflow and the current row's place on screen is
        // meaningful.
        tree.resize(300, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        tree.navigateTo(t.path("m/target"));
        FolderModel &model = *tree.folderModel();
        const QByteArray root = QByteArray::fromStdString(t.root());
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(model.pathIndex(root)), 61, PatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(tree.visualRect(tree.currentIndex()).top(), 0, PatienceMs);
    }

    // A folder of many subfolders gets its rows a batch at a time, and all of them in order; the
    // row made when navigating there before the listing came stays one row.
    void manyRowsArriveInBatches()
    {
        // Two full batches plus 500 more rows, so at least three insertions are needed.
        constexpr int Folders = 2 * FolderModel::ListingBatchRows + 500;
        Tree t;
        QStringList names;
        for (int i = 0; i < Folders; ++i) {
            // Zero-padding to five digits makes text order equal numeric order, so the names list
            // is also the expected row order.
            const QByteArray name = QByteArray::number(i).rightJustified(5, '0');
            t.folder(name);
            names << QString::fromLatin1(name);
        }

        FolderTree tree;
        FolderModel &model = *tree.folderModel();
        const QByteArray root = QByteArray::fromStdString(t.root());
        QList<int> batches;
        bool listed = false;
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &parent, int first, int last) {
                    // Records the size of each insertion made under the root.
                    if (model.filePath(parent) == root)
                        batches << last - first + 1;
                });
        connect(&model, &FolderModel::folderListed, this, [&](const QByteArray &path) { listed = listed || path == root; });
        // Navigating to a subfolder first makes its row before the root is listed. The exact name
        // comparison below then shows that the listing did not add it twice.
        tree.navigateTo(t.path("03000"));
        tree.navigateTo(t.root());
        tree.expandSelected();
        QTRY_VERIFY_WITH_TIMEOUT(listed, PatienceMs);
        QCOMPARE(rowNames(model, model.pathIndex(root)), names);
        QVERIFY2(batches.size() > 2, qPrintable(QString::number(batches.size())));
        for (const int rows : batches)
            QVERIFY2(rows <= FolderModel::ListingBatchRows, qPrintable(QString::number(rows)));
    }

    void kernelFoldersExpand_data()
    {
        QTest::addColumn<QString>("folder");

        QTest::newRow("proc") << QStringLiteral("/proc");
        QTest::newRow("sys") << QStringLiteral("/sys");
        QTest::newRow("dev") << QStringLiteral("/dev");
    }

    void kernelFoldersExpand()
    {
        QFETCH(QString, folder);
        // Skips where the folder has no subfolders to list on this machine.
        if (QDir(folder).entryList(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            QSKIP("no subfolders here on this machine");

        FolderTree tree;
        tree.navigateTo(folder.toStdString());
        tree.expandSelected();
        FolderModel &model = *tree.folderModel();
        QTRY_VERIFY_WITH_TIMEOUT(model.rowCount(model.pathIndex(folder.toUtf8())) > 0, PatienceMs);
        // /proc lists self for the reading process, so its presence shows the listing read real
        // entries there.
        if (folder == QLatin1String("/proc"))
            QVERIFY(rowNames(model, model.pathIndex(folder.toUtf8())).contains(QStringLiteral("self")));
    }
};

QTEST_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
