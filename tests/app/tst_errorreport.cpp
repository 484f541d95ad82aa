#include "Tree.h"
#include "UrlCatcher.h"
#include "WindowFixture.h"
#include "app/Application.h"
#include "app/FilterMenuList.h"
#include "app/FolderTree.h"
#include "dialogs/Version.h"
#include "platform/EventPump.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <map>

namespace {

struct Thrower : QObject {
    bool event(QEvent *) override { throw 42; }
};

// The name that a failure reported now shows on the report's second line.
QString reportedName(TfrmDirweight &w)
{
    QStringList lines;
    catchReport(lines);
    w.ApplicationEvents1Exception(std::make_exception_ptr(std::runtime_error("probe")));
    return lines.value(1);
}

} // namespace

class TestErrorReport : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { platform::setPumpHook({}); }

    // The report names the operation the scan entered last, not the menu click that started it.
    void failureInAScanStartedByAFilter()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/B/x.jpg", 10);
        auto w = newWindow();
        w->FFilters = {"Images=*.jpg"};
        w->RefreshFilterList();
        w->FWorkingPath = t.path("A");
        // The first pump comes while the scan lists the subfolders of the working path.
        platform::setPumpHook([&] {
            throw std::runtime_error("read error on the disk");
        });
        QStringList lines;
        catchReport(lines);
        w->lstFilters->onChoose(1); // as a click on the menu's second item
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(QStringLiteral(DIRWEIGHT_VERSION ":")));
        QVERIFY(!lines[0].startsWith(QStringLiteral(DIRWEIGHT_VERSION ": ")));
        QCOMPARE(lines[1], QStringLiteral("GetFolders"));
        QVERIFY(lines[1] != QStringLiteral("FilterClick"));
        QCOMPARE(lines[2], QStringLiteral("read error on the disk"));
    }

    // Whatever a handler lets escape reaches the window's handler, never Qt; then the program
    // goes on.
    void notifyCatchesWhatHandlersLetEscape()
    {
        ConfigFolder config;
        auto w = newWindow();
        auto *app = static_cast<DirweightApplication *>(qApp);
        app->onException = [&w](std::exception_ptr failure) { w->ApplicationEvents1Exception(failure); };
        QStringList lines;
        catchReport(lines);
        Thrower thrower;
        QEvent event(QEvent::User);
        QApplication::sendEvent(&thrower, &event);
        app->onException = nullptr;
        QCOMPARE(lines.value(2), QStringLiteral("An unknown failure occurred."));
    }

    void everyFailureOpensADialogOfItsOwn()
    {
        ConfigFolder config;
        auto w = newWindow();
        QStringList inner;
        QStringList outer;
        whenModalShows([&](QDialog *dialog) {
            catchReport(inner);
            w->ApplicationEvents1Exception(std::make_exception_ptr(std::runtime_error("second")));
            outer = reportLines(dialog);
            dialog->close();
        });
        w->ApplicationEvents1Exception(std::make_exception_ptr(std::runtime_error("first")));
        QCOMPARE(inner.value(2), QStringLiteral("second"));
        QCOMPARE(outer.value(2), QStringLiteral("first"));
        // Describing the system for the first report was the last operation entered.
        QCOMPARE(inner.value(1), QStringLiteral("GetOSVersion"));
    }

    // A save that fails at close is reported and keeps the window open. The next close saves
    // once the obstacle is gone; while it stays, the user can still quit, and the list goes to
    // standard error in the file's format instead.
    void failingFilterFileWriteKeepsTheWindowOpenOnce_data()
    {
        QTest::addColumn<bool>("obstacleGone");
        QTest::newRow("obstacle gone: the next close saves") << true;
        QTest::newRow("obstacle stays: the next close quits all the same") << false;
    }

    void failingFilterFileWriteKeepsTheWindowOpenOnce()
    {
        QFETCH(bool, obstacleGone);
        ConfigFolder config;
        QFile blocker(config.path() + QStringLiteral("/dirweight"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        auto w = newWindow();
        w->show();
        w->FFilters = {"Images=*.jpg", "Docs=*.txt"};
        QStringList lines;
        catchReport(lines);
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(lines.value(1), QStringLiteral("FormClose"));
        QVERIFY(lines.value(2).startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(config.filterFile())));
        QVERIFY(lines.value(2).size() > QStringLiteral("Cannot create file \"%1\". ").arg(config.filterFile()).size());
        if (obstacleGone)
            QVERIFY(blocker.remove());

        bool closed = false;
        const QByteArray printed = standardErrorOf([&] { closed = w->close(); });
        QVERIFY(closed);
        QVERIFY(!w->isVisible());
        const QByteArray list("Images=*.jpg\r\nDocs=*.txt\r\n");
        QCOMPARE(printed, obstacleGone ? QByteArray() : list);
        QFile saved(config.filterFile());
        QCOMPARE(saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray(), obstacleGone ? list : QByteArray());
    }

    // Each command records its own name on entry; these record nothing after it here.
    void commandsRecordTheirNames_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"sbtnCancelClick", "actExploreExecute", "pmnuHistoryPopup", "Image1Click",
                                 "RefreshFilterList", "GetActiveFilterString", "GetActiveFilterName",
                                 "actAddWorkingPathToHistoryExecute", "ShellTreeView1DblClick", "tmrParamExecuteTimer",
                                 "FormClose", "BackHistoryClick"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void commandsRecordTheirNames()
    {
        QFETCH(QString, name);
        ConfigFolder config;
        UrlCatcher urls;
        auto w = newWindow();
        w->ShellTreeView1->setCurrentIndex({});
        const std::map<QString, std::function<void()>> commands = {
            {"sbtnCancelClick", [&] { w->sbtnCancelClick(); }},
            {"actExploreExecute", [&] { w->actExploreExecute(); }},
            {"pmnuHistoryPopup", [&] { w->pmnuHistoryPopup(); }},
            {"Image1Click", [&] { w->Image1Click(); }},
            {"RefreshFilterList", [&] { w->RefreshFilterList(); }},
            {"GetActiveFilterString", [&] { w->GetActiveFilterString(); }},
            {"GetActiveFilterName", [&] { w->GetActiveFilterName(); }},
            {"actAddWorkingPathToHistoryExecute", [&] { w->actAddWorkingPathToHistoryExecute(); }},
            {"ShellTreeView1DblClick", [&] { w->ShellTreeView1DblClick(); }},
            {"tmrParamExecuteTimer", [&] { w->tmrParamExecuteTimer(); }},
            {"FormClose", [&] { w->FormClose(); }},
            {"BackHistoryClick", [&] { w->BackHistoryClick(0); }},
        };
        reportedName(*w); // leaves "GetOSVersion", so no name from before passes for the command's
        commands.at(name)();
        if (name == QStringLiteral("tmrParamExecuteTimer"))
            QCOMPARE(reportedName(*w), QStringLiteral("RefreshForFolder"));
        else
            QCOMPARE(reportedName(*w), name);
    }
};

int main(int argc, char **argv)
{
    DirweightApplication app(argc, argv);
    TestErrorReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorreport.moc"
