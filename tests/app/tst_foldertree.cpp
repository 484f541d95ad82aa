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
        QTRY_COMPARE(rowNames(model, model.pathIndex(root.toUtf8())),
                     (QStringList{".hidden", "A", "b", "link"}));
        QVERIFY(!model.flags(model.pathIndex((root + "/A").toUtf8())).testFlag(Qt::ItemIsEditable));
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
        QTRY_COMPARE(rowNames(model, model.pathIndex(b.toUtf8())), (QStringList{"c", "sibling"}));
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
        QTRY_COMPARE(rowNames(model, model.pathIndex(root.toUtf8())), QStringList{"real"});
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
        QTRY_COMPARE(rowNames(model, model.pathIndex(root.toUtf8())), QStringList{"old"});

        t.folder("new");
        QVERIFY(QDir(root).rmdir(QStringLiteral("old")));
        QTRY_COMPARE(rowNames(model, model.pathIndex(root.toUtf8())), QStringList{"new"});
    }

    // Names that are not UTF-8 show alike but stay apart, and a row gives back its own bytes.
    void namesOfAnyBytesKeepTheirBytes()
    {
        Tree t;
        t.folder("bad\xff");
        t.folder("bad\xfe");
        FolderTree tree;
        tree.navigateTo(t.root());
        tree.expandSelected();
        FolderModel &model = *tree.folderModel();
        const QByteArray root = QByteArray::fromStdString(t.root());
        QTRY_COMPARE(model.rowCount(model.pathIndex(root)), 2);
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
            t.folder("a" + QByteArray::number(i));
            t.folder("z" + QByteArray::number(i));
        }
        t.folder("m/target");
        FolderTree tree;
        tree.resize(300, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        tree.navigateTo(t.path("m/target"));
        FolderModel &model = *tree.folderModel();
        const QByteArray root = QByteArray::fromStdString(t.root());
        QTRY_COMPARE(model.rowCount(model.pathIndex(root)), 61);
        QTRY_COMPARE(tree.visualRect(tree.currentIndex()).top(), 0);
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
        QTRY_VERIFY(model.rowCount(model.pathIndex(folder.toUtf8())) > 0);
        if (folder == QLatin1String("/proc"))
            QVERIFY(rowNames(model, model.pathIndex(folder.toUtf8())).contains(QStringLiteral("self")));
    }
};

QTEST_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
