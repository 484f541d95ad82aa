#include "Tree.h"
#include "WindowFixture.h"
#include "app/MeasureButton.h"
#include "app/WindowPlacement.h"
#include "controls/BarGraph.h"

#include <QAction>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

void showFolder(TfrmDirweight &w, const std::string &path)
{
    w.FWorkingPath = path;
    w.actFindSizesExecute();
}

// Types patterns into the skip dialog the menu opens, then accepts or cancels it.
void chooseSkip(TfrmDirweight &w, const QString &patterns, bool accept)
{
    whenModalShows([patterns, accept](QDialog *dialog) {
        auto *input = static_cast<QInputDialog *>(dialog);
        input->setTextValue(patterns);
        if (accept)
            input->accept();
        else
            input->reject();
    });
    w.tbtnMeasure->actSkipFolders->trigger();
}

} // namespace

class TestMeasureButton : public QObject {
    Q_OBJECT

private slots:
    // A choice measures the folder on show again, says so in the title's filter line, is saved
    // in a settings file of its own and is in effect in the next window.
    void choiceRemeasuresIsShownAndKept()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/.git/objects", 5000);
        t.file("A/src/main.cpp", 100);
        auto w = newWindow();
        showFolder(*w, t.path("A"));
        QCOMPARE(w->BarGraph1->Title.at(1), QStringLiteral("Filter: All files"));

        chooseSkip(*w, QStringLiteral(" .git ; node_modules"), true);
        QCOMPARE(w->BarGraph1->Title.at(1), QStringLiteral("Filter: All files \u00B7 skipping .git;node_modules"));
        QCOMPARE(w->BarGraph1->Title.at(2), QStringLiteral("Total Size: 100.00 Bytes"));
        QVERIFY(w->tbtnMeasure->actSkipFolders->isChecked());
        w->tbtnMeasure->actOneFileSystem->trigger();
        QCOMPARE(w->BarGraph1->Title.at(1),
                 QStringLiteral("Filter: All files \u00B7 one file system \u00B7 skipping .git;node_modules"));

        QVERIFY(QFile::exists(config.path() + QStringLiteral("/dirweight/window.conf")));
        QVERIFY(!QFile::exists(config.filterFile()));
        auto next = newWindow();
        QVERIFY(next->tbtnMeasure->actOneFileSystem->isChecked());
        QVERIFY(next->tbtnMeasure->actSkipFolders->isChecked());
        QVERIFY(!next->tbtnMeasure->actDiskUsage->isChecked());
        QCOMPARE(next->m_engine.measureOptions().keyText(), std::string("one-file-system\nskip=.git;node_modules"));

        // Back to the defaults: the plain title, and the totals of that setting again.
        w->tbtnMeasure->actOneFileSystem->trigger();
        chooseSkip(*w, QString(), true);
        QCOMPARE(w->BarGraph1->Title.at(1), QStringLiteral("Filter: All files"));
        QCOMPARE(w->BarGraph1->Title.at(2), QStringLiteral("Total Size: 4.98 Kb"));
    }

    // A cancelled skip dialog changes nothing and measures nothing.
    void cancelledSkipChangesNothing()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/.git/objects", 5000);
        auto w = newWindow();
        showFolder(*w, t.path("A"));
        const QStringList title = w->BarGraph1->Title;
        chooseSkip(*w, QStringLiteral(".git"), false);
        QVERIFY(!w->tbtnMeasure->actSkipFolders->isChecked());
        QVERIFY(w->m_engine.measureOptions().isDefault());
        QCOMPARE(w->BarGraph1->Title, title);
        QVERIFY(!QFile::exists(windowSettingsPath()));
    }
};

QTEST_MAIN(TestMeasureButton)
#include "tst_measurebutton.moc"
