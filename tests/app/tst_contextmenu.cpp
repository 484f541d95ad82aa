#include "Tree.h"
#include "UrlCatcher.h"
#include "WindowFixture.h"
#include "app/FolderModel.h"
#include "app/FolderTree.h"
#include "controls/BarGraph.h"
#include "dialogs/FileList.h"
#include "dialogs/FileListModel.h"
#include "platform/DirReader.h"
#include "platform/EventPump.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolBar>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <sys/stat.h>
#include <thread>
#include <sys/mount.h>
#include <unistd.h>

namespace {

enum class Gesture { RightClickTitle, RightClickBelow, RightClickUnderGraph, RightClickBar, MenuKey, ShiftF10 };

// W: A (a.bin 1, S/s.bin 10, keep/k.bin 5), B (b.bin 100), loose w1.bin 1000 and w2.bin 2000.
void makeTree(const Tree &t)
{
    t.file("W/A/a.bin", 1);
    t.file("W/A/S/s.bin", 10);
    t.file("W/A/keep/k.bin", 5);
    t.file("W/B/b.bin", 100);
    t.file("W/w1.bin", 1000);
    t.file("W/w2.bin", 2000);
}

std::unique_ptr<TfrmDirweight> windowShowing(const std::string &path)
{
    auto w = newWindow();
    w->show();
    // The focused bar is the graph's only while the window is active.
    QApplication::setActiveWindow(w.get());
    [&] { QVERIFY(QTest::qWaitForWindowActive(w.get())); }();
    w->FWorkingPath = path;
    w->actFindSizesExecute();
    w->BarGraph1->CalculateLayout();
    return w;
}

// A window showing W, reached from the tree's root so that W's subfolders are in the cache.
std::unique_ptr<TfrmDirweight> windowShowingFromAbove(const Tree &t)
{
    auto w = windowShowing(t.root());
    w->BarGraph1BarMouseDown(barFor(*w, t.path("W")));
    return w;
}

// Asks for the graph's context menu as a user would; barData names the bar under the mouse or
// with the focus, empty for none.
void askForMenu(TfrmDirweight &w, Gesture gesture, const std::string &barData = {})
{
    TBarGraph *graph = w.BarGraph1;
    TBar *bar = barData.empty() ? nullptr : barFor(w, barData);
    QVERIFY(barData.empty() || bar);
    if (gesture == Gesture::MenuKey || gesture == Gesture::ShiftF10) {
        graph->setFocus();
        if (bar)
            bar->setFocus();
        if (gesture == Gesture::MenuKey)
            QTest::keyClick(graph, Qt::Key_Menu);
        else
            QTest::keyClick(graph, Qt::Key_F10, Qt::ShiftModifier);
        return;
    }
    if (gesture == Gesture::RightClickUnderGraph) {
        // The graph is as tall as its bars; the view below them is the scroll box's.
        QWidget *view = w.ScrollBox1->viewport();
        const QPoint under(20, graph->height() + 10);
        QVERIFY(view->rect().contains(under));
        QTest::mousePress(view, Qt::RightButton, {}, under);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, under, view->mapToGlobal(under));
        QApplication::sendEvent(view, &menu);
        QTest::mouseRelease(view, Qt::RightButton, {}, under);
        return;
    }
    const QPoint at = gesture == Gesture::RightClickTitle ? QPoint(graph->Margin + 2, 3)
                    : gesture == Gesture::RightClickBelow ? QPoint(20, graph->height() - 3)
                                                          : bar->geometry().topLeft() + QPoint(5, 5);
    QTest::mousePress(graph, Qt::RightButton, {}, at);
    // The window system follows a right press with a context menu event at the same place.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, graph->mapToGlobal(at));
    QApplication::sendEvent(graph, &menu);
    QTest::mouseRelease(graph, Qt::RightButton, {}, at);
}

enum class TreeGesture { RightClick, MenuKey, ShiftF10 };

// Where Delete Permanently is asked for.
enum class DeleteFrom { BarMenu, BarKeys, TreeMenu, TreeKeys, ListMenu, ListKeys };

// Asks for the tree's menu on folder as a user would: a right click on its row, which is not the
// selected one, or a key with it selected.
void askForTreeMenu(TfrmDirweight &w, TreeGesture gesture, const std::string &folder, const std::string &selectedFirst)
{
    FolderTree *tree = w.ShellTreeView1;
    tree->navigateTo(folder);
    tree->navigateTo(selectedFirst);
    if (gesture != TreeGesture::RightClick) {
        tree->navigateTo(folder);
        tree->setFocus();
        if (gesture == TreeGesture::MenuKey)
            QTest::keyClick(tree, Qt::Key_Menu);
        else
            QTest::keyClick(tree, Qt::Key_F10, Qt::ShiftModifier);
        return;
    }
    // Rows listed in the background move the folder's row until then.
    QCoreApplication::processEvents();
    const QModelIndex index = tree->folderModel()->pathIndex(QByteArray::fromStdString(folder));
    QVERIFY(index.isValid());
    tree->scrollTo(index);
    const QPoint at = tree->visualRect(index).center();
    QVERIFY(tree->viewport()->rect().contains(at));
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &menu);
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, at);
}

// Answers the next confirmation with the button captioned answer, keeping the question; then
// runs after.
void answerConfirmation(const QString &answer, QString *question = nullptr, QString *defaultButton = nullptr,
                        const std::function<void()> &after = {}, QString *informative = nullptr)
{
    whenModalShows([=](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        if (question)
            *question = box->text();
        if (informative)
            *informative = box->informativeText();
        if (defaultButton)
            *defaultButton = box->defaultButton()->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == answer) {
                button->click();
                if (after)
                    after();
                return;
            }
        }
        QFAIL("no such button");
    });
}

// Closes the next message box once it shows, keeping its text.
void catchMessage(QString &text)
{
    whenModalShows([&text](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        text = box->text();
        box->accept();
    });
}

// A data folder of the test's own, so the trash is the test's own.
class DataFolder {
public:
    DataFolder() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path())); }
    ~DataFolder()
    {
        qunsetenv("XDG_DATA_HOME");
        // By bytes: the temporary folder's own removal leaves names that are not UTF-8 behind.
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(m_dir.path()).toStdString() + "/Trash", ignored);
    }
    QStringList trashed() const { return QDir(m_dir.filePath(QStringLiteral("Trash/files"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    QStringList trashInfo() const { return QDir(m_dir.filePath(QStringLiteral("Trash/info"))).entryList(QDir::Files); }
    // Whether the data folder holds relative, named by its bytes.
    bool has(const QByteArray &relative) const
    {
        return access((QFile::encodeName(m_dir.path()) + "/" + relative).constData(), F_OK) == 0;
    }

private:
    QTemporaryDir m_dir;
};

// Answers every question with "Move to Trash" and closes every message, keeping their texts,
// until it goes.
class AnswerAll {
public:
    AnswerAll()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == QStringLiteral("Move to Trash")) {
                    questions << box->text();
                    button->click();
                    return;
                }
            }
            messages << box->text();
            box->accept();
        });
        m_timer.start();
    }
    QStringList questions;
    QStringList messages;

private:
    QTimer m_timer;
};

// Swaps the folder at path with a symbolic link beside it, in one step each time, until it goes;
// then leaves the folder where it was.
class FlippingFolder {
public:
    FlippingFolder(std::string path, std::string link) : m_path(std::move(path)), m_link(std::move(link)) {}
    ~FlippingFolder() { stop(); }
    void flip() { renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, m_link.c_str(), RENAME_EXCHANGE); }
    void start()
    {
        m_stop = false;
        m_thread = std::thread([this] {
            while (!m_stop)
                flip();
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        struct stat st;
        if (lstat(m_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            flip();
    }

private:
    std::string m_path;
    std::string m_link;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::uint64_t foldersOpened(const std::function<void()> &work)
{
    const std::uint64_t before = platform::DirReader::openedCount();
    work();
    return platform::DirReader::openedCount() - before;
}

QString totalLine(const TfrmDirweight &w)
{
    return w.BarGraph1->Title.value(2);
}

TfrmFileList *openFileList(TfrmDirweight &w)
{
    QCoreApplication::processEvents();
    return w.findChild<TfrmFileList *>();
}

} // namespace

Q_DECLARE_METATYPE(Gesture)
Q_DECLARE_METATYPE(TreeGesture)

class TestContextMenu : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        platform::setPumpHook({});
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
    }

    void itemsPerKind_data()
    {
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<QByteArray>("bar"); // relative to W: "A" a subfolder, "*" the loose files
        QTest::addColumn<QStringList>("items");
        const QStringList subfolder = {"Open", "Open in File Manager", "Copy Path", "Move to Trash...", "Delete Permanently..."};
        const QStringList loose = {"Show Files...", "Open in File Manager", "Copy Path"};
        const QStringList title = QStringList{"Largest Files...", "File Types..."} + loose;
        QTest::newRow("right click on the title") << Gesture::RightClickTitle << QByteArray() << title;
        QTest::newRow("right click below the bars") << Gesture::RightClickBelow << QByteArray() << title;
        QTest::newRow("right click under the graph") << Gesture::RightClickUnderGraph << QByteArray() << title;
        QTest::newRow("menu key on a subfolder") << Gesture::MenuKey << QByteArray("A") << subfolder;
        QTest::newRow("Shift+F10 on a subfolder") << Gesture::ShiftF10 << QByteArray("A") << subfolder;
        QTest::newRow("menu key on the loose files") << Gesture::MenuKey << QByteArray("*") << loose;
        QTest::newRow("Shift+F10 on the loose files") << Gesture::ShiftF10 << QByteArray("*") << loose;
    }

    void itemsPerKind()
    {
        QFETCH(Gesture, gesture);
        QFETCH(QByteArray, bar);
        QFETCH(QStringList, items);
        ConfigFolder config;
        Tree t;
        makeTree(t);
        const std::string w = t.path("W");
        auto window = windowShowing(w);
        const std::string data = bar.isEmpty() ? std::string() : bar == "*" ? "*" + w : t.path("W/" + bar);
        askForMenu(*window, gesture, data);
        QCOMPARE(shownItems(*window), items);
        QCOMPARE(window->FWorkingPath, w);
    }

    // After sorting by name, the first click on any size column puts the largest file first.
    void firstClickOnASizeColumnShowsTheLargestFirst_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("size") << int(FileListModel::Size);
        QTest::newRow("bytes") << int(FileListModel::Bytes);
        QTest::newRow("share") << int(FileListModel::Share);
    }

    void firstClickOnASizeColumnShowsTheLargestFirst()
    {
        QFETCH(int, column);
        ConfigFolder config;
        Tree t;
        makeTree(t);
        auto w = windowShowing(t.path("W"));
        askForMenu(*w, Gesture::RightClickTitle);
        choose(w->pmnuContext, QStringLiteral("Show Files..."));
        TfrmFileList *list = openFileList(*w);
        QVERIFY(list);
        QHeaderView *header = list->grdFiles->horizontalHeader();
        auto clickHeader = [header](int section) {
            const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        FileListModel *m = list->model();
        clickHeader(FileListModel::Name);
        QCOMPARE(m->data(m->index(0, FileListModel::Name), Qt::DisplayRole).toString(), QStringLiteral("w1.bin"));
        clickHeader(column);
        QCOMPARE(m->data(m->index(0, FileListModel::Name), Qt::DisplayRole).toString(), QStringLiteral("w2.bin"));
    }

    // Both lists say which options their sizes follow, and what their byte column counts.
    void listsNameTheOptions_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("diskUsage");
        QTest::addColumn<QString>("filterLine");
        QTest::addColumn<QString>("bytesTitle");
        QTest::newRow("files, defaults") << "Show Files..." << false << "Filter: All files" << "Bytes";
        QTest::newRow("files, disk usage") << "Show Files..." << true << "Filter: All files \u00B7 disk usage"
                                           << "Bytes on disk";
        QTest::newRow("largest, disk usage") << "Largest Files..." << true << "Filter: All files \u00B7 disk usage"
                                             << "Bytes on disk";
    }

    void listsNameTheOptions()
    {
        QFETCH(QString, list);
        QFETCH(bool, diskUsage);
        QFETCH(QString, filterLine);
        QFETCH(QString, bytesTitle);
        ConfigFolder config;
        Tree t;
        makeTree(t);
        auto w = windowShowing(t.path("W"));
        MeasureOptions options;
        options.diskUsage = diskUsage;
        w->MeasureOptionClick(options);
        askForMenu(*w, Gesture::RightClickTitle);
        choose(w->pmnuContext, list);
        TfrmFileList *shown = openFileList(*w);
        QVERIFY(shown);
        QCOMPARE(shown->lblHeading->text().split(QLatin1Char('\n')).value(1), filterLine);
        QCOMPARE(shown->model()->headerData(FileListModel::Bytes, Qt::Horizontal, Qt::DisplayRole).toString(), bytesTitle);
    }

    // The tree's own menu for a folder, by the mouse (which selects the folder) and by the keys.
    void treeMenu_data()
    {
        QTest::addColumn<TreeGesture>("gesture");
        QTest::newRow("right click") << TreeGesture::RightClick;
        QTest::newRow("menu key") << TreeGesture::MenuKey;
        QTest::newRow("Shift+F10") << TreeGesture::ShiftF10;
    }

    void treeMenu()
    {
        QFETCH(TreeGesture, gesture);
        ConfigFolder config;
        Tree t;
        makeTree(t);
        auto w = windowShowing(t.path("W"));
        askForTreeMenu(*w, gesture, t.path("W/B"), t.path("W/A"));
        QCOMPARE(shownItems(*w), (QStringList{"Measure", "Up", "Largest Files...", "File Types...", "Show Files...",
                                              "Open in File Manager", "Copy Path", "Move to Trash...", "Delete Permanently...", "",
                                              "Open Scan..."}));
        QCOMPARE(QString::fromStdString(w->ShellTreeView1->selectedPath()), QString::fromStdString(t.path("W/B")));
        QCOMPARE(w->FWorkingPath, t.path("W"));
        choose(w->pmnuContext, QStringLiteral("Measure"));
        QCOMPARE(w->FWorkingPath, t.path("W/B"));
        QCOMPARE(w->BarGraph1->Title.first(), QString::fromStdString(t.path("W/B")));
        QCOMPARE(w->FHistory, std::vector<std::string>{t.path("W")});
    }

    // A folder of the tree goes to the trash measured: the question says what it holds, and the
    // folder on show, which held it, is measured again.
    void treeMenuMovesAFolderToTheTrash()
    {
        ConfigFolder config;
        DataFolder data;
        Tree t;
        makeTree(t);
        auto w = windowShowing(t.path("W"));
        askForTreeMenu(*w, TreeGesture::RightClick, t.path("W/A"), t.path("W"));
        QString question;
        answerConfirmation(QStringLiteral("Move to Trash"), &question);
        choose(w->pmnuContext, QStringLiteral("Move to Trash..."));
        QCOMPARE(question, QStringLiteral("Move the folder \u201CA\u201D and everything in it (16.00 Bytes) to the trash?"));
        QCOMPARE(data.trashed(), QStringList{"A"});
        QVERIFY(!barFor(*w, t.path("W/A")));
        QCOMPARE(w->BarGraph1->Title.first(), QString::fromStdString(t.path("W")));
    }

    // Show Files... of a folder of the tree lists its own files, whatever the graph shows.
    void treeMenuShowsTheFilesOfItsFolder()
    {
        ConfigFolder config;
        Tree t;
        makeTree(t);
        auto w = windowShowing(t.path("W"));
        askForTreeMenu(*w, TreeGesture::MenuKey, t.path("W/B"), t.path("W"));
        choose(w->pmnuContext, QStringLiteral("Show Files..."));
        TfrmFileList *list = openFileList(*w);
        QVERIFY(list);
        auto *rows = list->findChild<QTableView *>();
        QVERIFY(rows);
        QCOMPARE(rows->model()->rowCount(), 1);
        QCOMPARE(rows->model()->index(0, 0).data().toString(), QStringLiteral("b.bin"));
    }

    // A right click on a bar is a press, as any button's: it drills down and opens no menu.
    void rightClickOnABarDrillsDown()
    {
        ConfigFolder config;
        Tree t;
        makeTree(t);
        auto w = windowShowing(t.path("W"));
        askForMenu(*w, Gesture::RightClickBar, t.path("W/A"));
        QCOMPARE(w->FWorkingPath, t.path("W/A"));
        QCOMPARE(w->BarGraph1->Title.first(), QString::fromStdString(t.path("W/A")));
        QVERIFY(shownItems(*w).isEmpty());
    }

    void noMenuBeforeAScanOrWhileOneRuns()
    {
        ConfigFolder config;
        Tree t;
        makeTree(t);
        auto w = newWindow();
        w->show();
        askForMenu(*w, Gesture::RightClickTitle);
        QVERIFY(shownItems(*w).isEmpty());

        w->FWorkingPath = t.path("W");
        QStringList duringScan = {"not asked"};
        bool asked = false;
        platform::setPumpHook([&] {
            if (std::exchange(asked, true))
                return;
            askForMenu(*w, Gesture::RightClickTitle);
            askForMenu(*w, Gesture::MenuKey);
            duringScan = shownItems(*w);
        });
        w->actFindSizesExecute();
        QCOMPARE(duringScan, QStringList());
    }

    void openCopyAndFileManager()
    {
        ConfigFolder config;
        Tree t;
        makeTree(t);
        t.file("W/bad\xff name/x.bin", 3);
        const std::string odd = t.path("W/bad\xff name");
        UrlCatcher urls;
        auto w = windowShowing(t.path("W"));

        askForMenu(*w, Gesture::MenuKey, odd);
        choose(w->pmnuContext, QStringLiteral("Copy Path"));
        const QMimeData *copied = QApplication::clipboard()->mimeData();
        QCOMPARE(copied->text(), QFile::decodeName(QByteArray::fromStdString(odd)));
        QCOMPARE(copied->urls().size(), 1);
        QVERIFY2(copied->urls().first().toEncoded().endsWith("/W/bad%FF%20name"), copied->urls().first().toEncoded());

        askForMenu(*w, Gesture::MenuKey, odd);
        choose(w->pmnuContext, QStringLiteral("Open in File Manager"));
        askForMenu(*w, Gesture::RightClickTitle);
        choose(w->pmnuContext, QStringLiteral("Open in File Manager"));
        QCOMPARE(urls.opened.size(), 2);
        QVERIFY(urls.opened[0].toEncoded().endsWith("/W/bad%FF%20name"));
        QCOMPARE(urls.opened[1], QUrl::fromLocalFile(QString::fromStdString(t.path("W"))));

        askForMenu(*w, Gesture::MenuKey, odd);
        choose(w->pmnuContext, QStringLiteral("Open"));
        QCOMPARE(w->FWorkingPath, odd);
        QCOMPARE(w->FHistory, std::vector<std::string>{t.path("W")});
    }

    void showFilesListsTheLooseFilesWithTheFilter()
    {
        ConfigFolder config;
        Tree t;
        makeTree(t);
        t.file("W/note.txt", 3000);
        t.file("W/tie-b.bin", 1000);
        auto w = windowShowing(t.path("W"));
        askForMenu(*w, Gesture::RightClickTitle);
        choose(w->pmnuContext, QStringLiteral("Show Files..."));
        TfrmFileList *list = openFileList(*w);
        QVERIFY(list);
        FileListModel *m = list->model();
        auto cell = [m](int row, int column) { return m->data(m->index(row, column), Qt::DisplayRole).toString(); };
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(cell(0, FileListModel::Name), QStringLiteral("note.txt"));
        QCOMPARE(cell(0, FileListModel::Size), QStringLiteral("2.93 Kb"));
        QCOMPARE(cell(1, FileListModel::Name), QStringLiteral("w2.bin"));
        // Equal sizes in the order of their names.
        QCOMPARE(cell(2, FileListModel::Name), QStringLiteral("tie-b.bin"));
        QCOMPARE(cell(3, FileListModel::Name), QStringLiteral("w1.bin"));
        QCOMPARE(cell(3, FileListModel::Bytes), QLocale().toString(1000));
        // 1000 of the folder's 7116 bytes.
        QCOMPARE(cell(3, FileListModel::Share), QLocale().toString(14.1, 'f', 1) + QStringLiteral(" %"));
        list->grdFiles->sortByColumn(FileListModel::Name, Qt::AscendingOrder);
        QCOMPARE(cell(0, FileListModel::Name), QStringLiteral("note.txt"));
        QCOMPARE(cell(3, FileListModel::Name), QStringLiteral("w2.bin"));
        list->grdFiles->sortByColumn(FileListModel::Bytes, Qt::AscendingOrder);
        QCOMPARE(cell(0, FileListModel::Name), QStringLiteral("tie-b.bin"));
        QCOMPARE(cell(1, FileListModel::Name), QStringLiteral("w1.bin"));

        UrlCatcher urls;
        list->grdFilesContextPopup(1, list->mapToGlobal(QPoint(10, 10)));
        QStringList captions;
        for (const QAction *item : list->pmnuRow->actions())
            captions << item->text();
        QCOMPARE(captions, (QStringList{"Open", "Open in File Manager", "Copy Path", "Move to Trash...", "Delete Permanently..."}));
        choose(list->pmnuRow, QStringLiteral("Open"));
        list->grdFilesContextPopup(1, list->mapToGlobal(QPoint(10, 10)));
        choose(list->pmnuRow, QStringLiteral("Open in File Manager"));
        list->grdFilesContextPopup(1, list->mapToGlobal(QPoint(10, 10)));
        choose(list->pmnuRow, QStringLiteral("Copy Path"));
        QCOMPARE(urls.opened, (QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(t.path("W/w1.bin"))),
                                           QUrl::fromLocalFile(QString::fromStdString(t.path("W")))}));
        QCOMPARE(QApplication::clipboard()->mimeData()->text(), QString::fromStdString(t.path("W/w1.bin")));
        list->close();

        // With a filter, only matching files, as the loose-files bar counts them.
        w->FFilters = {"Text=*.txt"};
        w->FActiveFilter = 1;
        w->actFindSizesExecute();
        askForMenu(*w, Gesture::RightClickTitle);
        choose(w->pmnuContext, QStringLiteral("Show Files..."));
        list = openFileList(*w);
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(list->model()->row(0).path, std::string("note.txt"));
    }

    // The largest files beneath the folder on show, with the active filter; a cancelled walk
    // shows no list and leaves the graph as it was.
    void largestFiles()
    {
        ConfigFolder config;
        Tree t;
        makeTree(t);
        t.file("W/A/S/deep.txt", 5000);
        auto w = windowShowing(t.path("W"));
        const QStringList title = w->BarGraph1->Title;
        w->FFilters = {"Bins=*.bin"};
        w->FActiveFilter = 1;
        askForMenu(*w, Gesture::RightClickTitle);
        choose(w->pmnuContext, QStringLiteral("Largest Files..."));
        TfrmFileList *list = openFileList(*w);
        QVERIFY(list);
        FileListModel *m = list->model();
        QStringList rows;
        for (int i = 0; i < m->rowCount(); ++i)
            rows << QString::fromStdString(m->row(i).path);
        QCOMPARE(rows, (QStringList{"w2.bin", "w1.bin", "B/b.bin", "A/S/s.bin", "A/keep/k.bin", "A/a.bin"}));
        // 1000 of the 3116 matching bytes.
        QCOMPARE(m->data(m->index(1, FileListModel::Share), Qt::DisplayRole).toString(),
                 QLocale().toString(32.1, 'f', 1) + QStringLiteral(" %"));
        QCOMPARE(w->BarGraph1->Title, title);
        list->close();
        QCoreApplication::processEvents();

        bool cancelled = false;
        platform::setPumpHook([&] {
            if (!std::exchange(cancelled, true))
                w->sbtnCancel->click();
        });
        choose(w->pmnuContext, QStringLiteral("Largest Files..."));
        QVERIFY(cancelled);
        QVERIFY(!openFileList(*w));
        QCOMPARE(w->BarGraph1->Title, title);
        QVERIFY(w->ToolBar1->isEnabled());
    }

    // The folder lands in the trash with its record; only the totals that held it are measured
    // again.
    void moveASubfolderToTheTrash()
    {
        ConfigFolder config;
        DataFolder data;
        Tree t;
        makeTree(t);
        auto w = windowShowingFromAbove(t);
        QCOMPARE(totalLine(*w), QStringLiteral("Total Size: 3.04 Kb")); // 3116 bytes

        QString question;
        QString defaultButton;
        QString informative;
        askForMenu(*w, Gesture::MenuKey, t.path("W/B"));
        answerConfirmation(QStringLiteral("Move to Trash"), &question, &defaultButton, {}, &informative);
        // Listing W and its loose files again is all: A comes from the cache.
        QCOMPARE(foldersOpened([&] { choose(w->pmnuContext, QStringLiteral("Move to Trash...")); }), 2u);
        QCOMPARE(question, QStringLiteral("Move the folder \u201CB\u201D and everything in it (100.00 Bytes) to the trash?"));
        QCOMPARE(defaultButton, QStringLiteral("Cancel"));
        QVERIFY2(informative.endsWith(QStringLiteral("Its space comes back only when the trash is emptied.")),
                 qPrintable(informative));
        QCOMPARE(data.trashed(), QStringList{"B"});
        QCOMPARE(data.trashInfo(), QStringList{"B.trashinfo"});
        QVERIFY(!QFileInfo::exists(QString::fromStdString(t.path("W/B"))));
        QVERIFY(!barFor(*w, t.path("W/B")));
        QCOMPARE(totalLine(*w), QStringLiteral("Total Size: 2.95 Kb")); // 3016 bytes
    }

    // A file trashed from the list of a subfolder: going back up walks that subfolder again, as
    // its total was dropped, but none of the folders whose totals stayed.
    void moveAFileToTheTrashFromTheList()
    {
        ConfigFolder config;
        DataFolder data;
        Tree t;
        makeTree(t);
        auto w = windowShowingFromAbove(t);
        w->BarGraph1BarMouseDown(barFor(*w, t.path("W/A")));
        askForMenu(*w, Gesture::RightClickTitle);
        choose(w->pmnuContext, QStringLiteral("Show Files..."));
        TfrmFileList *list = openFileList(*w);
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), 1);
        answerConfirmation(QStringLiteral("Move to Trash"));
        // W/A and its files are listed again; S and keep come from the cache.
        QCOMPARE(foldersOpened([&] { list->trashRow(0); }), 2u);
        QCOMPARE(list->model()->rowCount(), 0);
        QCOMPARE(data.trashed(), QStringList{"a.bin"});
        QCOMPARE(data.trashInfo(), QStringList{"a.bin.trashinfo"});
        QCOMPARE(totalLine(*w), QStringLiteral("Total Size: 15.00 Bytes"));
        list->close();

        // W, its loose files, and A, whose total was dropped; B comes from the cache.
        QCOMPARE(foldersOpened([&] { w->tbtnBackClick(); }), 3u);
        QCOMPARE(totalLine(*w), QStringLiteral("Total Size: 3.04 Kb")); // 3115 bytes
        QCOMPARE(barFor(*w, t.path("W/A"))->Value, 15.0);
    }

    // A file gone from a list takes its part of the heading and of the shares with it.
    void listFollowsTheFileThatWent_data()
    {
        QTest::addColumn<bool>("trash"); // else deleted
        QTest::newRow("moved to the trash") << true;
        QTest::newRow("deleted") << false;
    }

    void listFollowsTheFileThatWent()
    {
        QFETCH(bool, trash);
        ConfigFolder config;
        DataFolder data;
        Tree t;
        makeTree(t);
        auto w = windowShowing(t.path("W"));
        askForMenu(*w, Gesture::RightClickTitle);
        choose(w->pmnuContext, QStringLiteral("Largest Files..."));
        TfrmFileList *list = openFileList(*w);
        QVERIFY(list);
        FileListModel *m = list->model();
        QCOMPARE(m->row(1).path, std::string("w1.bin"));
        answerConfirmation(trash ? QStringLiteral("Move to Trash") : QStringLiteral("Delete Permanently"));
        if (trash)
            list->trashRow(1);
        else
            list->deleteRow(1);
        QCOMPARE(m->rowCount(), 5);
        // 2116 of the 3116 bytes stay; w2.bin holds 2000 of them.
        QCOMPARE(list->lblHeading->text().split(QLatin1Char('\n')).value(2),
                 QStringLiteral("The 5 largest of the files beneath this folder (2.07 Kb)"));
        QCOMPARE(m->data(m->index(0, FileListModel::Share), Qt::DisplayRole).toString(),
                 QLocale().toString(94.5, 'f', 1) + QStringLiteral(" %"));
        QCOMPARE(data.trashed().size(), trash ? 1 : 0);
        QVERIFY(!QFileInfo::exists(QString::fromStdString(t.path("W/w1.bin"))));
    }

    // An item that went elsewhere while the question was open cannot go to the trash, and the
    // graph then shows the disk as it is, without it.
    void refusedBecauseGoneShowsTheDiskAsItIs()
    {
        ConfigFolder config;
        DataFolder data;
        Tree t;
        makeTree(t);
        auto w = windowShowing(t.path("W"));
        askForMenu(*w, Gesture::MenuKey, t.path("W/B"));
        QString message;
        answerConfirmation(QStringLiteral("Move to Trash"), nullptr, nullptr, [&] {
            QCOMPARE(rename(t.path("W/B").c_str(), t.path("B-elsewhere").c_str()), 0);
            catchMessage(message);
        });
        choose(w->pmnuContext, QStringLiteral("Move to Trash..."));
        QVERIFY2(message.contains(QStringLiteral("changed since it was measured")), qPrintable(message));
        QVERIFY(data.trashed().isEmpty());
        QVERIFY(!barFor(*w, t.path("W/B")));
        QCOMPARE(totalLine(*w), QStringLiteral("Total Size: 2.95 Kb")); // 3016 bytes
    }

    void deletePermanently_data()
    {
        QTest::addColumn<int>("from");
        QTest::newRow("bar's menu") << int(DeleteFrom::BarMenu);
        QTest::newRow("Shift+Delete on a bar") << int(DeleteFrom::BarKeys);
        QTest::newRow("tree's menu") << int(DeleteFrom::TreeMenu);
        QTest::newRow("Shift+Delete in the tree") << int(DeleteFrom::TreeKeys);
        QTest::newRow("file list's menu") << int(DeleteFrom::ListMenu);
        QTest::newRow("Shift+Delete in the file list") << int(DeleteFrom::ListKeys);
    }

    // Asked with Cancel the default and said to be for good; nothing goes to the trash, and the
    // folder on show is measured again.
    void deletePermanently()
    {
        QFETCH(int, from);
        ConfigFolder config;
        DataFolder data;
        Tree t;
        makeTree(t);
        auto w = windowShowing(t.path("W"));
        QString question;
        QString defaultButton;
        QString informative;
        const auto answer = [&] {
            answerConfirmation(QStringLiteral("Delete Permanently"), &question, &defaultButton, {}, &informative);
        };
        const auto kind = DeleteFrom(from);
        const bool file = kind == DeleteFrom::ListMenu || kind == DeleteFrom::ListKeys;
        const std::string gone = file ? t.path("W/w1.bin") : t.path("W/B");
        if (kind == DeleteFrom::BarMenu || kind == DeleteFrom::BarKeys) {
            askForMenu(*w, Gesture::MenuKey, gone);
            answer();
            if (kind == DeleteFrom::BarMenu) {
                choose(w->pmnuContext, QStringLiteral("Delete Permanently..."));
            } else {
                w->pmnuContext->hide();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ShiftModifier);
            }
        } else if (kind == DeleteFrom::TreeMenu || kind == DeleteFrom::TreeKeys) {
            askForTreeMenu(*w, TreeGesture::MenuKey, gone, t.path("W"));
            answer();
            if (kind == DeleteFrom::TreeMenu) {
                choose(w->pmnuContext, QStringLiteral("Delete Permanently..."));
            } else {
                w->pmnuContext->hide();
                QTest::keyClick(w->ShellTreeView1, Qt::Key_Delete, Qt::ShiftModifier);
            }
        } else {
            askForMenu(*w, Gesture::RightClickTitle);
            choose(w->pmnuContext, QStringLiteral("Show Files..."));
            TfrmFileList *list = openFileList(*w);
            QVERIFY(list);
            list->grdFiles->setCurrentIndex(list->model()->index(1, 0));
            QCOMPARE(list->pathOf(1), gone);
            answer();
            if (kind == DeleteFrom::ListMenu) {
                list->grdFilesContextPopup(1, list->mapToGlobal(QPoint(10, 10)));
                choose(list->pmnuRow, QStringLiteral("Delete Permanently..."));
            } else {
                list->grdFiles->setFocus();
                QTest::keyClick(list->grdFiles, Qt::Key_Delete, Qt::ShiftModifier);
            }
            QCOMPARE(list->model()->rowCount(), 1);
            list->close();
        }
        const QString name = file ? QStringLiteral("the file \u201Cw1.bin\u201D (1000.00 Bytes)")
                                  : QStringLiteral("the folder \u201CB\u201D and everything in it (100.00 Bytes)");
        QCOMPARE(question, QStringLiteral("Delete ") + name + QStringLiteral(" permanently?"));
        QCOMPARE(defaultButton, QStringLiteral("Cancel"));
        QVERIFY2(informative.endsWith(QStringLiteral("This cannot be undone.")), qPrintable(informative));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(gone)));
        QVERIFY(data.trashed().isEmpty());
        QCOMPARE(totalLine(*w), file ? QStringLiteral("Total Size: 2.07 Kb") : QStringLiteral("Total Size: 2.95 Kb"));
    }

    // Under a filter the question says what the measured size counts.
    void cancelMovesNothing()
    {
        ConfigFolder config;
        DataFolder data;
        Tree t;
        makeTree(t);
        t.file("W/B/other.txt", 5000);
        auto w = windowShowing(t.path("W"));
        w->FFilters = {"Bins=*.bin"};
        w->FActiveFilter = 1;
        w->actFindSizesExecute();
        w->BarGraph1->CalculateLayout();
        askForMenu(*w, Gesture::MenuKey, t.path("W/B"));
        QString question;
        // Return takes the default button.
        whenModalShows([&question](QDialog *dialog) {
            question = static_cast<QMessageBox *>(dialog)->text();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        QCOMPARE(foldersOpened([&] { choose(w->pmnuContext, QStringLiteral("Move to Trash...")); }), 0u);
        QCOMPARE(question, QStringLiteral("Move the folder \u201CB\u201D and everything in it to the trash? Its files "
                                          "that match the filter \u201CBins\u201D take 100.00 Bytes."));
        QVERIFY(QFileInfo::exists(QString::fromStdString(t.path("W/B/b.bin"))));
        QVERIFY(data.trashed().isEmpty());
    }

    // A name that is not UTF-8 goes to the trash as itself, not as the name it decodes to.
    void nameThatIsNotUtf8IsTrashedAsItself()
    {
        ConfigFolder config;
        DataFolder data;
        Tree t;
        makeTree(t);
        t.file("W/x\xff/f.bin", 7);
        t.file("W/x\xef\xbf\xbd/f.bin", 8); // what the first name decodes to
        auto w = windowShowing(t.path("W"));
        askForMenu(*w, Gesture::MenuKey, t.path("W/x\xff"));
        answerConfirmation(QStringLiteral("Move to Trash"));
        choose(w->pmnuContext, QStringLiteral("Move to Trash..."));
        QVERIFY(data.has("Trash/files/x\xff/f.bin"));
        QVERIFY(data.has("Trash/info/x\xff.trashinfo"));
        QVERIFY(platform::isExistingFolder(t.path("W/x\xef\xbf\xbd").c_str()));
        QVERIFY(!platform::isExistingFolder(t.path("W/x\xff").c_str()));
    }

    void swappedWhileAskingMovesNothing_data()
    {
        QTest::addColumn<QByteArray>("swapped");
        QTest::newRow("parent swapped for a link") << QByteArray("W");
        QTest::newRow("folder swapped for a link") << QByteArray("W/B");
    }

    // While the question is open, what was measured is renamed and a link to a folder of the same
    // name put in its place: neither folder goes.
    void swappedWhileAskingMovesNothing()
    {
        QFETCH(QByteArray, swapped);
        ConfigFolder config;
        DataFolder data;
        Tree t;
        makeTree(t);
        t.file("other/W/B/unseen.bin", 5);
        auto w = windowShowing(t.path("W"));
        askForMenu(*w, Gesture::MenuKey, t.path("W/B"));
        const std::string from = t.path(swapped);
        QString message;
        answerConfirmation(QStringLiteral("Move to Trash"), nullptr, nullptr, [&] {
            QCOMPARE(rename(from.c_str(), (from + "-measured").c_str()), 0);
            QCOMPARE(symlink(t.path("other/" + swapped).c_str(), from.c_str()), 0);
            catchMessage(message);
        });
        choose(w->pmnuContext, QStringLiteral("Move to Trash..."));
        QVERIFY2(message.contains(QStringLiteral("changed since it was measured")), qPrintable(message));
        QVERIFY(data.trashed().isEmpty());
        QVERIFY(data.trashInfo().isEmpty());
        QVERIFY(QFileInfo::exists(QString::fromStdString(t.path("other/W/B/unseen.bin"))));
        const QByteArray measured = swapped == "W" ? "W-measured/B/b.bin" : "W/B-measured/b.bin";
        QVERIFY(QFileInfo::exists(QString::fromStdString(t.path(measured))));
    }

    void folderOfTheTreeMeasuredAsTaken_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("flipping"); // on a thread of its own; else once, as the walk begins
        QTest::newRow("parent a link while the walk opens the folder") << 1 << false;
        QTest::newRow("parent flipping, one walking thread") << 1 << true;
        QTest::newRow("parent flipping, several walking threads") << 4 << true;
    }

    // A folder of the tree whose parent is swapped for a link to another folder of the same
    // name while it is measured: the question never gives the other folder's size, and only the
    // folder offered can go.
    void folderOfTheTreeMeasuredAsTaken()
    {
        QFETCH(int, threads);
        QFETCH(bool, flipping);
        ConfigFolder config;
        DataFolder data;
        Tree t;
        t.file("shown/s.bin", 1);
        t.file("other/P/item/small.bin", 6);
        t.folder("W/P");
        QCOMPARE(symlink(t.path("other/P").c_str(), t.path("W/P.link").c_str()), 0);
        FlippingFolder parent(t.path("W/P"), t.path("W/P.link"));
        auto w = windowShowing(t.path("shown"));
        w->m_engine.setThreadCount(threads);
        AnswerAll answers;
        const int attempts = flipping ? 20 : 1;
        int moved = 0;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            t.file("W/P/item/big.bin", 50);
            int pumps = 0;
            if (flipping)
                parent.start();
            else
                platform::setPumpHook([&] {
                    if (++pumps <= 2)
                        parent.flip();
                });
            const qsizetype asked = answers.questions.size();
            const qsizetype told = answers.messages.size();
            w->actMoveFolderToTrashExecute(t.path("W/P/item"));
            platform::setPumpHook({});
            parent.stop();
            // Asked and moved, asked and refused, or refused at once.
            const bool gone = !QFileInfo::exists(QString::fromStdString(t.path("W/P/item")));
            QCOMPARE(answers.questions.size() - asked + (answers.messages.size() - told), gone ? 1 : answers.questions.size() - asked + 1);
            moved += gone;
        }
        for (const QString &question : answers.questions)
            QVERIFY2(question.contains(QStringLiteral("(50.00 Bytes)")), qPrintable(question));
        for (const QString &message : answers.messages)
            QVERIFY2(message.contains(QStringLiteral("changed since it was measured")), qPrintable(message));
        QVERIFY(QFileInfo::exists(QString::fromStdString(t.path("other/P/item/small.bin"))));
        QCOMPARE(data.trashed().size(), moved);
        if (!flipping)
            QCOMPARE(answers.messages.size(), 1);
    }

    void idsTakenWhenOffered_data()
    {
        QTest::addColumn<bool>("swapped");
        QTest::newRow("still the same folder") << false;
        QTest::newRow("another folder of the same name") << true;
    }

    // A folder offered without being measured (as the tree offers one) is held to what was
    // there when it was offered.
    void idsTakenWhenOffered()
    {
        QFETCH(bool, swapped);
        DataFolder data;
        Tree t;
        t.file("W/B/b.bin", 1);
        t.file("other/B/o.bin", 2);
        const std::string b = t.path("W/B");
        const TrashItem item{b, true, 1, QString(), idsNow(b)};
        if (swapped) {
            QCOMPARE(rename(b.c_str(), (b + "-offered").c_str()), 0);
            QCOMPARE(rename(t.path("other/B").c_str(), b.c_str()), 0);
        }
        const QString reason = moveMeasuredToTrash(item);
        QCOMPARE(reason.startsWith(QStringLiteral("it changed since it was measured")), swapped);
        QCOMPARE(data.trashed(), swapped ? QStringList() : QStringList{"B"});
        QCOMPARE(QFileInfo::exists(QString::fromStdString(b)), swapped);
    }

    // A parent that cannot be written: the move is refused with the system's reason and
    // everything stays, the graph and its cached totals included.
    void refusedMoveLeavesEverything()
    {
        if (geteuid() != 0)
            QSKIP("a read-only mount needs root");
        ConfigFolder config;
        DataFolder data;
        Tree t;
        makeTree(t);
        const QByteArray a = QByteArray::fromStdString(t.path("W/A"));
        // Mounted in a mount namespace of this thread's own, so no one else sees it.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount(a.constData(), a.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP(qPrintable(QStringLiteral("no private mount: ") + QString::fromLocal8Bit(std::strerror(errno))));
        const bool readOnly = mount(nullptr, a.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        struct Unmount {
            QByteArray path;
            ~Unmount() { umount2(path.constData(), MNT_DETACH); }
        } unmount{a};
        QVERIFY(readOnly);

        auto w = windowShowing(t.path("W/A"));
        const QStringList before = w->BarGraph1->Title;
        const std::uint64_t measuringAgain = foldersOpened([&] { w->actFindSizesExecute(); });
        askForMenu(*w, Gesture::MenuKey, t.path("W/A/S"));
        QString message;
        answerConfirmation(QStringLiteral("Move to Trash"), nullptr, nullptr, [&] { catchMessage(message); });
        QCOMPARE(foldersOpened([&] { choose(w->pmnuContext, QStringLiteral("Move to Trash...")); }), 0u);
        QVERIFY2(message.startsWith(QStringLiteral("\u201C") + QString::fromStdString(t.path("W/A/S"))
                                    + QStringLiteral("\u201D was not moved to the trash: ")),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Nothing was moved or deleted.")), qPrintable(message));
        QVERIFY(QFileInfo::exists(QString::fromStdString(t.path("W/A/S/s.bin"))));
        QVERIFY(data.trashed().isEmpty());
        QVERIFY(data.trashInfo().isEmpty());
        QCOMPARE(w->BarGraph1->Title, before);
        // Nothing was forgotten: measuring again reads what it read before.
        QCOMPARE(foldersOpened([&] { w->actFindSizesExecute(); }), measuringAgain);
    }
};

QTEST_MAIN(TestContextMenu)
#include "tst_contextmenu.moc"
