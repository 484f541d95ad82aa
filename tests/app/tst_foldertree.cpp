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
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(model, model.pathIndex(root)), (QStringList{".hidden", "A", "b", "link"}),
                                  PatienceMs);
        QVERIFY(!model.flags(model.pathIndex(root + "/A")).testFlag(Qt::ItemIsEditable));
    }

    void navigatingShowsTheFolderBeforeItsParentsAreListed()
    {
        Tree t;
        t.folder("a/b/c");
        t.folder("a/b/sibling");

        FolderTree tree;
        tree.navigateTo(t.path("a/b/c"));
        QCOMPARE(tree.selectedPath(), t.path("a/b/c"));

        FolderModel &model = *tree.folderModel();
        const QString b = QString::fromStdString(t.path("a/b"));
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(model, model.pathIndex(b)), (QStringList{"c", "sibling"}), PatienceMs);
        QCOMPARE(tree.selectedPath(), t.path("a/b/c"));
    }

    void listingDropsAFolderThatIsNotThere()
    {
        Tree t;
        t.folder("real");

        FolderTree tree;
        tree.navigateTo(t.path("gone"));
        FolderModel &model = *tree.folderModel();
        const QString root = QString::fromStdString(t.root());
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(model, model.pathIndex(root)), QStringList{"real"}, PatienceMs);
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
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(model, model.pathIndex(root)), QStringList{"old"}, PatienceMs);

        t.folder("new");
        QVERIFY(QDir(root).rmdir(QStringLiteral("old")));
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(model, model.pathIndex(root)), QStringList{"new"}, PatienceMs);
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
        if (QDir(folder).entryList(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            QSKIP("no subfolders here on this machine");

        FolderTree tree;
        tree.navigateTo(folder.toStdString());
        tree.expandSelected();
        FolderModel &model = *tree.folderModel();
        QTRY_VERIFY_WITH_TIMEOUT(model.rowCount(model.pathIndex(folder)) > 0, PatienceMs);
        if (folder == QLatin1String("/proc"))
            QVERIFY(rowNames(model, model.pathIndex(folder)).contains(QStringLiteral("self")));
    }
};

QTEST_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
