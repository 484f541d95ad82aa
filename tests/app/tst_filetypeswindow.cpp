/*
 * Qt Test cases for the file types list that a measurement window opens. Each case builds a small
 * folder tree and measures it in a shown window. It then asks for file types and finds the list as
 * a child widget once pending events run. The cases check that the heading and byte column follow
 * the measure options, that Make Filter adds, selects, measures and saves a filter, and that a
 * cancelled walk makes no list.
 */
#include "Tree.h"
#include "WindowFixture.h"
#include "dialogs/FileTypesList.h"
#include "dialogs/FileTypesModel.h"
#include "dialogs/MakeFilter.h"
#include "platform/EventPump.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

// W: a.jpg 100 and b.JPG 50 in two folders, c.txt 10, .bashrc 5.
void makeTree(const Tree &t)
{
    // a.jpg and b.JPG differ only in letter case; the tests expect them counted as one jpg row of
    // 2 files and 150 bytes, and the filter made from that row to list both spellings.
    t.file("W/a.jpg", 100);
    t.file("W/B/b.JPG", 50);
    t.file("W/B/c.txt", 10);
    t.file("W/.bashrc", 5);
}

std::unique_ptr<TfrmDirweight> windowShowing(const std::string &path)
{
    auto w = newWindow();
    w->show();
    // The path is set before actFindSizesExecute, which measures FWorkingPath.
    w->FWorkingPath = path;
    w->actFindSizesExecute();
    return w;
}

TfrmFileTypes *openTypes(TfrmDirweight &w)
{
    // Pending events run before the search so a list window posted by the action is in place; null
    // means no list was made, which the cancel test relies on.
    QCoreApplication::processEvents();
    return w.findChild<TfrmFileTypes *>();
}

int rowOf(const TfrmFileTypes &list, const QString &type)
{
    FileTypesModel *m = list.model();
    for (int row = 0; row < m->rowCount(); ++row) {
        if (m->data(m->index(row, FileTypesModel::Type), Qt::DisplayRole).toString() == type)
            return row;
    }
    // -1 when no row's Type column shows that text.
    return -1;
}

} // namespace

class TestFileTypesWindow : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The hook is cleared so a lambda from a finished case, which refers to its destroyed
        // window, cannot run while the widgets close.
        platform::setPumpHook({});
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
    }

    // The list says which filter and options its sizes follow and what its byte column counts.
    void listNamesTheOptions_data()
    {
        QTest::addColumn<bool>("diskUsage");
        QTest::addColumn<QString>("filterLine");
        QTest::addColumn<QString>("bytesTitle");
        QTest::newRow("defaults") << false << "Filter: All files" << "Bytes";
        QTest::newRow("disk usage") << true << "Filter: All files \u00B7 disk usage" << "Bytes on disk";
    }

    void listNamesTheOptions()
    {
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
        w->actFileTypesExecute(t.path("W"));
        TfrmFileTypes *list = openTypes(*w);
        QVERIFY(list);
        // The filter line is the heading's second line; value(1) gives an empty string rather than
        // failing when the heading has one line.
        QCOMPARE(list->lblHeading->text().split(QLatin1Char('\n')).value(1), filterLine);
        QCOMPARE(list->model()->headerData(FileTypesModel::Bytes, Qt::Horizontal, Qt::DisplayRole).toString(), bytesTitle);
    }

    // Make Filter: a name is proposed, a taken one refused in the editor's words; the filter made
    // takes every spelling met, joins the list, is chosen and measured at once, and is saved.
    void makeFilterOfSelectedTypes()
    {
        ConfigFolder config;
        Tree t;
        makeTree(t);
        auto w = windowShowing(t.path("W"));
        // An existing filter named Pictures lets the dialog meet a name that clashes in letter
        // case only.
        w->FFilters = {"Pictures=*.png"};
        w->RefreshFilterList();
        w->actFileTypesExecute(t.path("W"));
        TfrmFileTypes *list = openTypes(*w);
        QVERIFY(list);
        FileTypesModel *m = list->model();
        // Three rows: jpg, txt and the no-extension row for .bashrc. jpg is row 0 with 100 + 50 =
        // 150 bytes.
        QCOMPARE(m->rowCount(), 3);
        const int jpg = rowOf(*list, QStringLiteral("jpg"));
        QCOMPARE(jpg, 0);
        QCOMPARE(m->row(jpg).bytes, 150);
        QCOMPARE(m->data(m->index(jpg, FileTypesModel::Files), Qt::DisplayRole).toString(), QStringLiteral("2"));

        // A row without an extension offers no pattern, so the button stays disabled until jpg is
        // selected.
        list->grdTypes->selectRow(rowOf(*list, QStringLiteral("(no extension)")));
        QVERIFY(!list->btnMakeFilter->isEnabled());
        list->grdTypes->selectRow(jpg);
        QVERIFY(list->btnMakeFilter->isEnabled());

        QString proposed;
        QString refusal;
        bool refusedOk = false;
        // The handler runs while the modal dialog is open. It records the proposed name, types a
        // clashing name to capture the message and the disabled OK, then accepts a fresh name.
        whenModalShows([&](QDialog *dialog) {
            auto *ask = qobject_cast<TfrmMakeFilter *>(dialog);
            QVERIFY(ask);
            proposed = ask->edtName->text();
            ask->edtName->setText(QStringLiteral("PICTURES"));
            refusal = ask->lblMessage->text();
            refusedOk = !ask->btnOK->isEnabled();
            ask->edtName->setText(QStringLiteral("Photos"));
            ask->btnOK->click();
        });
        list->btnMakeFilter->click();
        QCOMPARE(proposed, QStringLiteral("jpg"));
        QCOMPARE(refusal, QStringLiteral("Filter 1 is already named \"Pictures\"; names must differ in more than letter case."));
        QVERIFY(refusedOk);
        // The new entry goes after the existing one, at position 2, which becomes active; it holds
        // one pattern for each spelling met.
        QCOMPARE(w->FFilters, (FilterEntries{"Pictures=*.png", "Photos=?*.JPG;?*.jpg"}));
        QCOMPARE(w->FActiveFilter, 2);
        QCOMPARE(w->tbtnFileFilter->text(), QStringLiteral("Photos"));
        QCOMPARE(w->BarGraph1->Title.value(1), QStringLiteral("Filter: Photos"));
        // The graph was measured again with the new filter, so only the two jpg files, 150 bytes,
        // count.
        QCOMPARE(w->BarGraph1->Title.value(2), QStringLiteral("Total Size: 150.00 Bytes"));

        w->FormClose();
        QFile saved(config.filterFile());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("Pictures=*.png\r\nPhotos=?*.JPG;?*.jpg\r\n"));
    }

    // A cancelled walk shows no list and leaves the graph as it was.
    void cancelledWalkShowsNoList()
    {
        ConfigFolder config;
        Tree t;
        makeTree(t);
        auto w = windowShowing(t.path("W"));
        const QStringList title = w->BarGraph1->Title;
        bool cancelled = false;
        // The hook runs on each event pump during the walk; std::exchange makes only the first
        // pump click Cancel.
        platform::setPumpHook([&] {
            if (!std::exchange(cancelled, true))
                w->sbtnCancel->click();
        });
        w->actFileTypesExecute(t.path("W"));
        QVERIFY(cancelled);
        QVERIFY(!openTypes(*w));
        QCOMPARE(w->BarGraph1->Title, title);
        QVERIFY(w->ToolBar1->isEnabled());
    }
};

QTEST_MAIN(TestFileTypesWindow)
#include "tst_filetypeswindow.moc"
