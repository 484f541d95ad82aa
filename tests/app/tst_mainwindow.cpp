#include "Patience.h"
#include "Tree.h"
#include "WindowFixture.h"
#include "app/FolderTree.h"
#include "app/ProgressText.h"
#include "app/ScanStatus.h"
#include "controls/BarGraph.h"
#include "dialogs/Version.h"
#include "engine/filters/FilterBackups.h"
#include "engine/results/Scan.h"
#include "platform/EventPump.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryFile>
#include <QTest>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList barLabels(const TBarGraph &graph)
{
    QStringList labels;
    for (const TBar *bar : graph.FBars.items())
        labels << bar->BarLabel;
    return labels;
}

bool idle(const TfrmDirweight &w)
{
    return w.ShellTreeView1->isEnabled() && w.ScrollBox1->isEnabled() && w.ToolBar1->isEnabled()
           && !w.panStatus->isVisible() && w.cursor().shape() != Qt::WaitCursor;
}

const QString Sep = QStringLiteral("   \u00BB   ");

// Counts the graph's layouts: those its paints run; the window's size stays put meanwhile.
class LayoutCounter : public QObject {
public:
    explicit LayoutCounter(TBarGraph &graph) : m_graph(graph) { graph.installEventFilter(this); }
    int layouts = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_graph.layoutDirty())
            ++layouts;
        return false;
    }

private:
    TBarGraph &m_graph;
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { platform::setPumpHook({}); }

    void startWithoutArguments()
    {
        ConfigFolder config;
        auto w = newWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("Dirweight (v" DIRWEIGHT_VERSION ")"));
        QCOMPARE(w->BarGraph1->Title, (QStringList{QStringLiteral("Double click a location on the left"),
                                                   QStringLiteral("or click a file system below to measure it")}));
        QVERIFY(!w->tbtnBack->isEnabled());
        QVERIFY(w->FWorkingPath.empty());
        QVERIFY(!w->tmrParamExecute->isActive());
        QCOMPARE(w->tbtnFileFilter->text(), QStringLiteral("All Files"));
    }

    void startWithAFolderScansIt()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/sub/f.bin", 2048);
        auto w = newWindow({t.path("A")});
        w->show();
        QVERIFY(w->tmrParamExecute->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(w->BarGraph1->FBars.Count(), 1, PatienceMs);
        QCOMPARE(w->BarGraph1->Title.first(), QString::fromStdString(t.path("A")));
        QVERIFY(w->FHistory.empty());
        QVERIFY(!w->tbtnBack->isEnabled());
        QCOMPARE(w->ShellTreeView1->selectedPath(), t.path("A"));
    }

    void startWithSomethingElseScansNothing_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::newRow("a file") << QByteArray("f.txt");
        QTest::newRow("a missing path") << QByteArray("missing");
    }

    void startWithSomethingElseScansNothing()
    {
        QFETCH(QByteArray, argument);
        ConfigFolder config;
        Tree t;
        t.file("f.txt", 1);
        std::unique_ptr<TfrmDirweight> w;
        const QByteArray said = standardErrorOf([&] { w = newWindow({t.path(argument)}); });
        QVERIFY(!w->tmrParamExecute->isActive());
        QVERIFY(w->FWorkingPath.empty());
        // The window opens all the same, and the user learns why it shows nothing.
        QCOMPARE(said, QByteArray::fromStdString("dirweight: " + t.path(argument) + ": no such folder\n"));
    }

    void relativeArgumentBecomesAbsolute()
    {
        ConfigFolder config;
        Tree t;
        t.folder("A");
        const QString before = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(t.root()));
        auto w = newWindow({"A"});
        QDir::setCurrent(before);
        QCOMPARE(w->FWorkingPath, t.path("A"));
    }

    void argumentIsCleanedLikeATreeClick_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::newRow("dot") << QByteArray(".");
        QTest::newRow("dot slash") << QByteArray("./");
        QTest::newRow("trailing slashes") << QByteArray("A/B//");
        QTest::newRow("doubled slash and dot") << QByteArray("A//./B");
        QTest::newRow("up and down again") << QByteArray("A/B/../B");
        QTest::newRow("up from a link, by the text") << QByteArray("A/B/link/..");
    }

    void argumentIsCleanedLikeATreeClick()
    {
        QFETCH(QByteArray, argument);
        ConfigFolder config;
        Tree t;
        t.folder("A/B");
        t.folder("elsewhere/deep");
        t.symlink("A/B/link", "../../elsewhere/deep");
        const QString before = QDir::currentPath();
        const bool fromB = argument.startsWith('.');
        QDir::setCurrent(QString::fromStdString(fromB ? t.path("A/B") : t.root()));
        auto w = newWindow({argument.toStdString()});
        QDir::setCurrent(before);
        QCOMPARE(w->FWorkingPath, t.path("A/B"));
    }

    // Started in a folder that was removed since: a relative folder names nothing, so the window
    // says so and measures nothing; an absolute one is measured as always.
    void removedCurrentFolder_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<bool>("scanned");
        QTest::newRow("dot") << QByteArray(".") << false;
        QTest::newRow("a relative name") << QByteArray("sub") << false;
        QTest::newRow("an absolute path") << QByteArray("(absolute)") << true;
    }

    void removedCurrentFolder()
    {
        QFETCH(QByteArray, argument);
        QFETCH(bool, scanned);
        ConfigFolder config;
        Tree t;
        t.folder("gone");
        t.folder("kept");
        const std::string given = argument == "(absolute)" ? t.path("kept") : argument.toStdString();
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QString::fromStdString(t.path("gone"))));
        QCOMPARE(rmdir(t.path("gone").c_str()), 0);
        std::unique_ptr<TfrmDirweight> w;
        const QByteArray printed = standardErrorOf([&] { w = newWindow({given}); });
        QDir::setCurrent(before);
        QCOMPARE(w->tmrParamExecute->isActive(), scanned);
        QCOMPARE(w->FWorkingPath, scanned ? t.path("kept") : std::string());
        QCOMPARE(printed.contains("dirweight: the current folder no longer exists\n"), !scanned);
    }

    void doubleClickPushesTheShownFolder()
    {
        ConfigFolder config;
        Tree t;
        t.folder("A/B");
        auto w = newWindow();
        w->ShellTreeView1->navigateTo(t.path("A"));
        w->ShellTreeView1DblClick();
        QCOMPARE(w->FWorkingPath, t.path("A"));
        QVERIFY(w->FHistory.empty());
        QVERIFY(!w->tbtnBack->isEnabled());
        w->ShellTreeView1->navigateTo(t.path("A"));
        w->ShellTreeView1DblClick();
        QCOMPARE(w->FHistory, std::vector<std::string>{t.path("A")});
        QVERIFY(w->tbtnBack->isEnabled());
    }

    // Title lines and bars, with each separator ending 100 pixels from its bar's left edge.
    void scanFillsTheGraph()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/big/x.bin", 3 << 20);
        t.folder("A/empty");
        t.file("A/loose.bin", 1);
        auto w = newWindow();
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();
        QVERIFY(idle(*w));
        QCOMPARE(w->BarGraph1->Title, (QStringList{QString::fromStdString(t.path("A")), "Filter: All files",
                                                   "Total Size: 3.00 Mb"}));
        QCOMPARE(barLabels(*w->BarGraph1), (QStringList{"3.00 Mb" + Sep + "big", "1.00 Bytes" + Sep + "1 files",
                                                        "0.00 Bytes" + Sep + "empty"}));
        const QFontMetrics metrics(w->BarGraph1->font());
        for (const TBar *bar : w->BarGraph1->FBars.items()) {
            const QString column = bar->BarLabel.left(bar->BarLabel.indexOf(QChar(0x00BB)) + 4);
            QCOMPARE(bar->XOffset + metrics.horizontalAdvance(column), 100);
        }
        QCOMPARE(w->BarGraph1->FBars[1]->StringData, QByteArray::fromStdString("*" + t.path("A")));
        QCOMPARE(w->BarGraph1->FBars[0]->StringData, QByteArray::fromStdString(t.path("A/big")));
    }

    // Bars of equal size are shown in the order the report prints them.
    void equalBarsInTheReportOrder()
    {
        ConfigFolder config;
        Tree t;
        for (const char *name : {"A/p", "A/q", "A/r", "A/s"})
            t.folder(name);
        t.file("A/t/x.bin", 10);
        auto w = newWindow();
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();

        SizeEngine engine;
        ScanProgress quiet;
        ScanResult report = runScan(engine, t.path("A"), true, "*", QStringLiteral("All files"), quiet);
        sortBarsDescending(report.bars);
        QStringList expected;
        for (const ScanBar &bar : report.bars)
            expected << QString::fromStdString(bar.stringData);
        QStringList shown;
        for (const TBar *bar : w->BarGraph1->FBars.items())
            shown << QString::fromUtf8(bar->StringData);
        QCOMPARE(shown, expected);
        QCOMPARE(shown.first(), QString::fromStdString(t.path("A/t")));
    }

    // The start-up timer fires inside a running scan's event pump: no second scan starts inside
    // the first, which ends as it would have.
    void scanAskedForDuringAScanIsDropped()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/one/x.bin", 10);
        t.file("B/two/y.bin", 20);
        auto w = newWindow();
        w->FWorkingPath = t.path("A");
        int nested = 0;
        platform::setPumpHook([&] {
            if (nested++ == 0) {
                w->FWorkingPath = t.path("B");
                w->tmrParamExecuteTimer();
                w->FWorkingPath = t.path("A");
            }
        });
        w->RefreshForFolder(t.path("A"), true, "*", QStringLiteral("All files"));
        QVERIFY(nested > 0);
        QCOMPARE(w->BarGraph1->Title.first(), QString::fromStdString(t.path("A")));
        QCOMPARE(w->BarGraph1->FBars.items().size(), 1u);
        QCOMPARE(w->BarGraph1->FBars.items().front()->StringData, QByteArray::fromStdString(t.path("A/one")));
        QVERIFY(idle(*w));
    }

    void missingFolderChangesNothing()
    {
        ConfigFolder config;
        auto w = newWindow();
        w->FWorkingPath = "/no/such/folder";
        w->actFindSizesExecute();
        QCOMPARE(w->BarGraph1->Title, (QStringList{QStringLiteral("Double click a location on the left"),
                                                   QStringLiteral("or click a file system below to measure it")}));
        QVERIFY(idle(*w));
    }

    // Cancel clicked while the second subfolder is walked: the window is busy until then, and
    // afterwards shows four title lines, no bars, and is idle again.
    void cancelInTheMiddleOfAScan()
    {
        ConfigFolder config;
        Tree t;
        for (const char *name : {"A/a/x", "A/b/x", "A/c/x"})
            t.file(name, 100);
        auto w = newWindow();
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();
        QCOMPARE(w->BarGraph1->FBars.Count(), 3);

        w->m_engine.ClearFolderCache();
        w->m_engine.setThreadCount(1); // one subfolder after another: the cancel comes at the second
        bool busy = false;
        const std::string second = w->m_engine.GetFolders(t.path("A")).at(1);
        platform::setPumpHook([&] {
            if (w->panStatus->isVisibleTo(w.get()) && w->lblCurrentFolder->text() == QString::fromStdString(second)) {
                busy = !w->ToolBar1->isEnabled() && w->cursor().shape() == Qt::WaitCursor
                       && w->sbtnCancel->cursor().shape() == Qt::ArrowCursor;
                w->sbtnCancel->click();
            }
        });
        w->actFindSizesExecute();
        QVERIFY(busy);
        QCOMPARE(w->BarGraph1->Title.size(), 4);
        QCOMPARE(w->BarGraph1->Title.last(), QStringLiteral("Cancelled"));
        QCOMPARE(w->BarGraph1->FBars.Count(), 0);
        QVERIFY(idle(*w));
    }

    // A failure inside the walk leaves the window idle and reaches the error dialog, which names
    // the operation the walk entered last.
    void failureInAScanReachesTheHandler()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/a/x", 100);
        auto w = newWindow();
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();
        // The first pump comes while the scan lists the subfolders of the working path.
        platform::setPumpHook([&] {
            throw std::runtime_error("the disk caught fire\nsecond line");
        });
        QStringList lines;
        catchReport(lines);
        w->tbtnRefresh->click();
        QVERIFY(idle(*w));
        QVERIFY(!w->tbtnBack->isDown());
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].startsWith(QStringLiteral(DIRWEIGHT_VERSION ":")));
        QCOMPARE(lines[1], QStringLiteral("GetFolders"));
        QVERIFY(lines[1] != QStringLiteral("tbtnRefreshClick"));
        QCOMPARE(lines.mid(2).join('\n'), QStringLiteral("the disk caught fire\nsecond line"));
    }

    // A close writes the filter file only when the list changed, and keeps a version changed on
    // disk meanwhile beside it.
    void filterFileWrittenAtCloseWhenChanged_data()
    {
        const QByteArray none("(no file)");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("meanwhile");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QByteArray>("backup");
        const QByteArray odd("Images=*.jpg;*.png\nDocs=*.txt\0lost?", 35);
        QTest::newRow("no file, no change: none made") << none << none << QStringList() << none << none;
        QTest::newRow("no change: LF, NUL and all stay") << odd << odd << QStringList() << odd << none;
        QTest::newRow("no change, edited outside: the edit stays")
            << QByteArray("A=*.a\r\n") << QByteArray("A=*.a\r\nB=*.b\r\n") << QStringList() << QByteArray("A=*.a\r\nB=*.b\r\n") << none;
        QTest::newRow("changed: written with CR LF") << QByteArray("Images=*.jpg;*.png\nDocs=*.txt") << QByteArray("Images=*.jpg;*.png\nDocs=*.txt")
                                                     << QStringList{"New=*.n"}
                                                     << QByteArray("Images=*.jpg;*.png\r\nDocs=*.txt\r\nNew=*.n\r\n") << none;
        QTest::newRow("an empty line is an empty entry") << QByteArray("\n") << QByteArray("\n") << QStringList{"New=*.n"}
                                                         << QByteArray("\r\nNew=*.n\r\n") << none;
        QTest::newRow("both changed: the outside edit kept as a backup")
            << QByteArray("A=*.a\r\n") << QByteArray("A=*.a\r\nB=*.b\r\n") << QStringList{"New=*.n"}
            << QByteArray("A=*.a\r\nNew=*.n\r\n") << QByteArray("A=*.a\r\nB=*.b\r\n");
    }

    void filterFileWrittenAtCloseWhenChanged()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, meanwhile);
        QFETCH(QStringList, added);
        QFETCH(QByteArray, after);
        QFETCH(QByteArray, backup);
        const QByteArray none("(no file)");
        auto contentOf = [&none](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : none;
        };
        auto put = [](const QString &path, const QByteArray &bytes) {
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        };
        ConfigFolder config;
        if (before != none)
            put(config.filterFile(), before);
        auto w = newWindow();
        w->show();
        if (meanwhile != before)
            put(config.filterFile(), meanwhile);
        for (const QString &entry : added)
            w->FFilters.push_back(entry.toStdString());
        QVERIFY(w->close());
        QCOMPARE(contentOf(config.filterFile()), after);
        QCOMPARE(contentOf(filterBackupPath(config.filterFile(), 1)), backup);
    }

    // Something other than a readable regular file in the filter file's place is reported once
    // the window is up, as a failure of FormCreate, never holds up the start, and is left alone.
    void unreadableFilterFileIsNotOverwritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("FIFO without a writer") << "fifo";
        QTest::newRow("file over 16 MiB") << "large";
    }

    void unreadableFilterFileIsNotOverwritten()
    {
        QFETCH(QString, kind);
        ConfigFolder config;
        const QString path = config.filterFile();
        if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            if (kind == QStringLiteral("fifo")) {
                QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                QVERIFY(f.resize(16 * 1024 * 1024 + 1));
            }
        }
        QStringList lines;
        catchReport(lines);
        auto w = newWindow();
        w->show();
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 3, PatienceMs);
        QCOMPARE(lines[1], QStringLiteral("FormCreate"));
        QVERIFY(lines[2].startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(path)));
        QVERIFY(w->FFilters.empty());
        const QFileInfo before(path);
        QVERIFY(w->close());
        const QFileInfo after(path);
        QCOMPARE(after.isDir(), before.isDir());
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.lastModified(), before.lastModified());
    }

    void closingDuringAScanCancelsIt()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/a/x", 100);
        t.file("A/b/x", 100);
        auto w = newWindow();
        w->show();
        w->FFilters = {"A=*.a"};
        w->FWorkingPath = t.path("A");
        platform::setPumpHook([&] {
            if (w->isVisible())
                w->close();
        });
        w->actFindSizesExecute();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->BarGraph1->Title.last(), QStringLiteral("Cancelled"));
        QVERIFY(QFile::exists(config.filterFile()));
    }

    // A hundred thousand bars with the events processed before each one: the graph lays them
    // out once they are all there, not at every pump.
    void manyBarsAreLaidOutOnce()
    {
        constexpr int Bars = 100000;
        ConfigFolder config;
        auto w = newWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        ScanResult result;
        result.title = QStringList{"/many", "Filter: All files", "Total Size: 0.00 Bytes"};
        for (int i = 0; i < Bars; ++i) {
            ScanBar bar;
            bar.sizeColumn = QStringLiteral("%1.00 Bytes").arg(Bars - i) + Sep;
            bar.label = bar.sizeColumn + QString::number(i);
            bar.value = Bars - i;
            bar.stringData = "/many/" + std::to_string(i);
            result.bars.push_back(std::move(bar));
        }
        LayoutCounter counter(*w->BarGraph1);
        int pumps = 0;
        platform::setPumpHook([&] {
            ++pumps;
            QCoreApplication::processEvents();
            // Without the bound the test would run for hours; it ends here instead, and fails.
            if (counter.layouts > 2)
                w->sbtnCancel->click();
        });
        w->showScanResult(result);
        platform::setPumpHook({});
        QCoreApplication::processEvents();
        w->ScrollBox1->viewport()->repaint();
        QCOMPARE(pumps, Bars);
        QVERIFY2(counter.layouts <= 2, qPrintable(QString::number(counter.layouts)));
        QCOMPARE(w->BarGraph1->FBars.Count(), Bars);
        QCOMPARE(w->BarGraph1->FBars[Bars - 1]->BarLabel, "1.00 Bytes" + Sep + QString::number(Bars - 1));
        QCOMPARE(w->BarGraph1->FBars[Bars - 1]->geometry().top(),
                 w->BarGraph1->titleHeight() + 10 + (Bars - 1) * 40);
    }

    // Cancel stays up while the bars are made, and clicked then, it leaves no bars.
    void cancelWhileTheBarsAreMade()
    {
        ConfigFolder config;
        Tree t;
        for (int i = 0; i < 5; ++i)
            t.file("A/" + QByteArray::number(i) + "/x", 100);
        auto w = newWindow();
        w->show();
        w->FWorkingPath = t.path("A");
        bool cancelShown = false;
        // The measured result has its three title lines; the scan's status shows only one.
        platform::setPumpHook([&] {
            if (w->BarGraph1->Title.size() == 3 && w->BarGraph1->FBars.Count() == 2) {
                cancelShown = w->sbtnCancel->isVisible();
                w->sbtnCancel->click();
            }
        });
        w->actFindSizesExecute();
        QVERIFY(cancelShown);
        QCOMPARE(w->BarGraph1->Title.size(), 4);
        QCOMPARE(w->BarGraph1->Title.last(), QStringLiteral("Cancelled"));
        QCOMPARE(w->BarGraph1->FBars.Count(), 0);
        QVERIFY(idle(*w));
    }

    void progressText_data()
    {
        QTest::addColumn<qint64>("files");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << qint64(0) << qint64(0) << QString("0 files \u00B7 0.00 Bytes \u00B7 0 s");
        QTest::newRow("grouped, Gb") << qint64(12345) << qint64(3435973837) << qint64(4999)
                                     << QString("12,345 files \u00B7 3.20 Gb \u00B7 4 s");
        QTest::newRow("minutes") << qint64(1) << qint64(1024) << qint64(65000) << QString("1 files \u00B7 1.00 Kb \u00B7 1 min 5 s");
        QTest::newRow("hours") << qint64(1234567) << qint64(1) << qint64(3725000)
                               << QString("1,234,567 files \u00B7 1.00 Bytes \u00B7 1 h 2 min");
    }

    void progressText()
    {
        QFETCH(qint64, files);
        QFETCH(qint64, bytes);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(::progressText(files, bytes, elapsedMs), text);
        QLocale::setDefault(QLocale::system());
    }

    // The label names the folder being read, deep inside a subfolder too, and the bar counts the
    // subfolders measured to their end: nothing while the first is read, one while the second is.
    void progressFollowsTheFolderBeingRead()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/a/s/1.bin", 1);
        t.file("A/a/s/2.bin", 1);
        for (int i = 0; i < 40; ++i)
            t.file("A/z/d" + QByteArray::number(i) + "/f.bin", 10);
        auto w = newWindow();
        w->show();
        w->m_engine.setThreadCount(1);
        // In listing order: the bar counts those before the one being read.
        const std::vector<std::string> subfolders = w->m_engine.GetFolders(t.path("A"));
        QCOMPARE(subfolders.size(), std::size_t(2));
        std::map<int, QStringList> inside; // the folders named beneath each subfolder, by its position
        std::set<std::pair<int, int>> bars; // the bar's value while each subfolder is read
        platform::setPumpHook([&] {
            const std::string shown = QFile::encodeName(w->lblCurrentFolder->text()).toStdString();
            for (int i = 0; i < 2; ++i) {
                if (shown.starts_with(subfolders[i] + "/")) {
                    inside[i] << QString::fromStdString(shown);
                    bars.insert({i, w->ProgressBar1->value()});
                }
            }
        });
        {
            ScanStatus status(w->m_engine, *w->BarGraph1, *w->panStatus, *w->lblCurrentFolder, *w->ProgressBar1,
                              std::chrono::milliseconds(0));
            runScan(w->m_engine, t.path("A"), true, "*", QStringLiteral("All files"), status);
            QCOMPARE(w->ProgressBar1->maximum(), 2);
        }
        QVERIFY(!inside[0].isEmpty());
        QVERIFY(!inside[1].isEmpty());
        QCOMPARE(bars, (std::set<std::pair<int, int>>{{0, 0}, {1, 1}}));
    }

    // Measuring's end shows the engine's figures, whatever the last pump showed, and they stay
    // while the bars are made (a real scan's figures: progressFiguresAfterAScanAreExact).
    void lastFiguresStayShown()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ConfigFolder config;
        auto w = newWindow();
        w->show();
        {
            ScanStatus status(w->m_engine, *w->BarGraph1, *w->panStatus, *w->lblCurrentFolder, *w->ProgressBar1);
            status.measuringBegins(QStringLiteral("/x"), 2);
            QVERIFY(w->ProgressBar1->text().startsWith(QStringLiteral("0 files \u00B7 0.00 Bytes")));
            status.measuringSubfolder(0, "/x/a");
            status.countsSeen(2000, 2048);
            status.measuringEnds();
            QVERIFY2(w->ProgressBar1->text().startsWith(QStringLiteral("0 files \u00B7 0.00 Bytes \u00B7 ")),
                     qPrintable(w->ProgressBar1->text()));
            QVERIFY(w->panStatus->isVisible());
        }
        QVERIFY(!w->panStatus->isVisible());
        QLocale::setDefault(QLocale::system());
    }

    // After a real scan the panel's last figures are the whole walk's: every file, the loose
    // files of the scanned folder too, and their bytes, whatever the last pump saw.
    void progressFiguresAfterAScanAreExact()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ConfigFolder config;
        Tree t;
        t.file("A/loose.bin", 1);
        t.file("A/loose.txt", 2);
        // More files than a walking thread counts before it tells the shared counters.
        for (int i = 0; i < 300; ++i)
            t.file("A/S/" + QByteArray::number(i) + ".bin", 3);
        t.file("A/S/T/t.bin", 100);
        t.file("A/R/r.bin", 5);
        auto w = newWindow();
        w->show();
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();
        QVERIFY(idle(*w));
        QCOMPARE(w->BarGraph1->Title.at(2), QStringLiteral("Total Size: 1008.00 Bytes"));
        const QString shown = w->ProgressBar1->format();
        QVERIFY2(shown.startsWith(QStringLiteral("304 files \u00B7 1008.00 Bytes \u00B7 ")), qPrintable(shown));
        QLocale::setDefault(QLocale::system());
    }

    // A folder an ordinary user may not read, two levels down: the bar above it carries the
    // mark and names it in its hint, and the title says how many. Drilling down answers S's
    // bar from the cache (a file added since is not seen), and the mark and the line stay.
    // Run as nobody in a child process: permissions do not bind root.
    void unreadablePartsAreMarkedAlsoFromTheCache()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/B/S/closed/c.bin", 50);
        t.file("A/B/S/s.bin", 8);
        t.file("A/B/R/r.bin", 5);
        const std::string closed = t.path("A/B/S/closed");
        QCOMPARE(chmod(closed.c_str(), 0), 0);
        chmod(t.root().c_str(), 0755);
        chmod(config.path().toLocal8Bit().constData(), 0755);
        // The child adds a file there as nobody when the test runs as root.
        if (geteuid() == 0)
            QCOMPARE(chown(t.path("A/B/S").c_str(), 65534, 65534), 0);
        const QString hint = "Could not be read:\n" + QString::fromStdString(closed) + ": Permission denied";
        const QString line = QStringLiteral("Some folders could not be read: 1");
        struct Shown {
            QByteArray folder;
            QStringList bars;
            QStringList hints;
        };
        const Shown scans[] = {
            {"A", {"13.00 Bytes" + Sep + "B (unreadable parts)"}, {hint}},
            {"A/B", {"8.00 Bytes" + Sep + "S (unreadable parts)", "5.00 Bytes" + Sep + "R"}, {hint, QString()}},
        };
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(98);
            auto w = newWindow();
            int failed = 0;
            for (const Shown &scan : scans) {
                failed += 10;
                w->FWorkingPath = t.path(scan.folder);
                w->actFindSizesExecute();
                if (barLabels(*w->BarGraph1) != scan.bars)
                    _exit(failed + 1);
                for (int i = 0; i < scan.hints.size(); ++i) {
                    if (w->BarGraph1->FBars[i]->toolTip() != scan.hints[i])
                        _exit(failed + 2);
                }
                if (w->BarGraph1->Title.size() != 4 || w->BarGraph1->Title.at(3) != line)
                    _exit(failed + 3);
                t.file("A/B/S/later.bin", 1000);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        chmod(closed.c_str(), 0755);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void closingWhileTheBarsAreMadeStopsMakingThem()
    {
        ConfigFolder config;
        Tree t;
        for (int i = 0; i < 50; ++i)
            t.file("A/" + QByteArray::number(i) + "/x", 100);
        auto w = newWindow();
        w->show();
        w->FWorkingPath = t.path("A");
        // The measured result has its three title lines; the scan's status shows only one.
        platform::setPumpHook([&] {
            if (w->isVisible() && w->BarGraph1->Title.size() == 3)
                w->close();
        });
        w->actFindSizesExecute();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->BarGraph1->Title.last().left(11), QStringLiteral("Total Size:"));
        QVERIFY2(w->BarGraph1->FBars.Count() < 50, qPrintable(QString::number(w->BarGraph1->FBars.Count())));
    }

    void noScanStartsAfterTheWindowIsClosed()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/a/x", 100);
        auto w = newWindow({t.path("A")});
        w->show();
        QVERIFY(w->tmrParamExecute->isActive());
        w->close();
        w->tmrParamExecuteTimer();
        QCOMPARE(w->BarGraph1->Title, QStringList{QStringLiteral("Double click a location on the left")});
        QCOMPARE(w->BarGraph1->FBars.Count(), 0);
    }

    void folderNamedLikeMarkupShowsAsText()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/<br><br><br>tall/x", 100);
        auto w = newWindow();
        w->show();
        w->FWorkingPath = t.path("A");
        // One thread names each subfolder before it walks it; threads may be done with the only
        // subfolder before the waiting thread first looks, and then nothing is named.
        w->m_engine.setThreadCount(1);
        QString shown;
        int height = 0;
        platform::setPumpHook([&] {
            if (!w->lblCurrentFolder->text().contains(QLatin1String("<br>")))
                return;
            shown = w->lblCurrentFolder->text();
            height = w->lblCurrentFolder->sizeHint().height();
        });
        w->actFindSizesExecute();
        QCOMPARE(shown, QString::fromStdString(t.path("A/<br><br><br>tall")));
        // As markup the line breaks would make the label four lines tall.
        QVERIFY2(height < 2 * QFontMetrics(w->lblCurrentFolder->font()).height(), qPrintable(QString::number(height)));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
