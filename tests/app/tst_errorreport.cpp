#include "Tree.h"
#include "UrlCatcher.h"
#include "WindowFixture.h"
#include "app/Application.h"
#include "app/FolderTree.h"
#include "dialogs/Version.h"
#include "platform/EventPump.h"
#include "platform/LastFunctionName.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <map>

namespace {

struct Thrower : QObject {
    bool event(QEvent *) override { throw 42; }
};

} // namespace

class TestErrorReport : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { platform::SetPumpHook({}); }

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
        const char *nameAtFailure = nullptr;
        platform::SetPumpHook([&] {
            nameAtFailure = LastFunctionName;
            throw std::runtime_error("read error on the disk");
        });
        QStringList lines;
        catchReport(lines);
        w->pmnuFilters->actions().at(1)->trigger();
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(QStringLiteral(DIRWEIGHT_VERSION ":")));
        QVERIFY(!lines[0].startsWith(QStringLiteral(DIRWEIGHT_VERSION ": ")));
        QCOMPARE(lines[1], QString::fromLatin1(nameAtFailure));
        QVERIFY(lines[1] != QStringLiteral("FilterClick"));
        QCOMPARE(lines[2], QStringLiteral("read error on the disk"));
    }

    // Whatever a handler lets escape reaches the window's handler, never Qt; then the program
    // goes on.
    void notifyCatchesWhatHandlersLetEscape()
    {
        ConfigFolder config;
        auto w = newWindow();
        auto *app = static_cast<TApplication *>(qApp);
        app->OnException = [&w](std::exception_ptr failure) { w->ApplicationEvents1Exception(failure); };
        QStringList lines;
        catchReport(lines);
        Thrower thrower;
        QEvent event(QEvent::User);
        QApplication::sendEvent(&thrower, &event);
        app->OnException = nullptr;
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
    }

    void failingFilterFileWriteKeepsTheWindowOpen()
    {
        ConfigFolder config;
        QFile blocker(config.path() + QStringLiteral("/dirweight"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        auto w = newWindow();
        w->show();
        QStringList lines;
        catchReport(lines);
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(lines.value(1), QStringLiteral("FormClose"));
        QVERIFY(lines.value(2).startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(config.filterFile())));
        QVERIFY(lines.value(2).size() > QStringLiteral("Cannot create file \"%1\". ").arg(config.filterFile()).size());
        // Once the obstacle is gone, a later close goes through.
        QVERIFY(QFile::remove(config.path() + QStringLiteral("/dirweight")));
        QVERIFY(w->close());
        QVERIFY(QFile::exists(config.filterFile()));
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
        LastFunctionName = "";
        commands.at(name)();
        if (name == QStringLiteral("tmrParamExecuteTimer"))
            QCOMPARE(QString::fromLatin1(LastFunctionName), QStringLiteral("RefreshForFolder"));
        else
            QCOMPARE(QString::fromLatin1(LastFunctionName), name);
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TestErrorReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorreport.moc"
