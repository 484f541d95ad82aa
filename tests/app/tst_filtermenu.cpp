/*
 * Qt Test cases for the measurement window's filter menu. The menu is a list view inside a popup,
 * rebuilt by RefreshFilterList from FFilters and FActiveFilter; position 0 is All Files and
 * position i is FFilters[i-1]. The helpers read each item's caption with a check mark and open the
 * popup under the filter button. They click an item by its on-screen rectangle and drive the modal
 * filter editor that the button's face opens. The cases cover captions, keyboard focus, choosing
 * and measuring again, a 50000-entry list, editor OK and Cancel, and how deletions move the active
 * position.
 */
#include "Tree.h"
#include "WindowFixture.h"
#include "app/FilterMenuList.h"
#include "controls/BarGraph.h"
#include "dialogs/EditFileFilters.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

QString itemText(const TfrmDirweight &w, int position)
{
    const QModelIndex item = w.lstFilters->model()->index(position, 0);
    // " [x]" is appended when the item's check state is Checked, so one string shows both the
    // caption and which position is active.
    return item.data().toString() + (item.data(Qt::CheckStateRole) == Qt::Checked ? QStringLiteral(" [x]") : QString());
}

QStringList menuCaptions(const TfrmDirweight &w)
{
    QStringList captions;
    for (int p = 0; p < w.lstFilters->model()->rowCount(); ++p)
        captions << itemText(w, p);
    return captions;
}

// Opens the filter menu as its arrow does and clicks the item at position.
void chooseFromTheMenu(TfrmDirweight &w, int position)
{
    // Pops the menu just below the button's bottom-left corner.
    w.pmnuFilters->popup(w.tbtnFileFilter->mapToGlobal(QPoint(0, w.tbtnFileFilter->height())));
    QVERIFY(QTest::qWaitForWindowExposed(w.pmnuFilters));
    const QModelIndex item = w.lstFilters->model()->index(position, 0);
    // A far item has an on-screen rectangle only once it is scrolled into view; without this the
    // containment check below fails for deep positions.
    w.lstFilters->scrollTo(item);
    const QRect rect = w.lstFilters->visualRect(item);
    QVERIFY(w.lstFilters->viewport()->rect().contains(rect.center()));
    QTest::mouseClick(w.lstFilters->viewport(), Qt::LeftButton, {}, rect.center());
    // A click on an item must also close the popup.
    QVERIFY(!w.pmnuFilters->isVisible());
}

// Edits the filters in the editor the face of the filter button opens, then presses OK or
// Cancel.
void editFilters(TfrmDirweight &w, const std::function<void(TfrmEditFileFilters &)> &edit, bool ok)
{
    // The handler is registered before the click, because the editor is modal and the click
    // returns only after it closes.
    whenModalShows([edit, ok](QDialog *dialog) {
        // No type check: the first modal shown after the click is taken to be the filter editor.
        auto &editor = *static_cast<TfrmEditFileFilters *>(dialog);
        edit(editor);
        if (ok)
            editor.btnOK->click();
        else
            editor.btnCancel->click();
    });
    w.tbtnFileFilter->click();
}

void setName(TfrmEditFileFilters &editor, int row, const QString &name)
{
    // Column 0 holds the name; the patterns in the other column stay as they were, as the rename
    // case shows.
    editor.ValueListEditor1->item(row, 0)->setText(name);
}

void deleteRow(TfrmEditFileFilters &editor, int row)
{
    // Delete acts on the current cell, so the row is made current first.
    editor.ValueListEditor1->setCurrentCell(row, 0);
    editor.btnDeleteFilter->click();
}

} // namespace

class TestFilterMenu : public QObject {
    Q_OBJECT

private slots:
    void menuFromTheState_data()
    {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<int>("active");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QString>("button");
        QTest::newRow("no filters") << QStringList{} << 0 << QStringList{"All Files [x]"} << "All Files";
        QTest::newRow("Docs active") << QStringList{"Images=*.jpg;*.png", "Docs=*.doc"} << 2
                                     << QStringList{"All Files", "Images", "Docs [x]"} << "Docs";
        // An entry with no '=' still takes a menu position, with an empty caption.
        QTest::newRow("entry without =") << QStringList{"just text"} << 0 << QStringList{"All Files [x]", ""} << "All Files";
        // A tool button reads '&' as a mnemonic marker, so its text doubles it to show one
        // ampersand; the list item keeps it single.
        QTest::newRow("& shown as it is") << QStringList{"R&D=*.r"} << 1 << QStringList{"All Files", "R&D [x]"} << "R&&D";
    }

    void menuFromTheState()
    {
        QFETCH(QStringList, filters);
        QFETCH(int, active);
        QFETCH(QStringList, menu);
        QFETCH(QString, button);
        ConfigFolder config;
        auto w = newWindow();
        // Cleared so only the row's entries are present.
        w->FFilters.clear();
        for (const QString &f : filters)
            w->FFilters.push_back(f.toStdString());
        w->FActiveFilter = active;
        w->RefreshFilterList();
        QCOMPARE(menuCaptions(*w), menu);
        QCOMPARE(w->tbtnFileFilter->text(), button);
    }

    // The list has the keys from the moment the menu opens: the first Down moves to the next
    // item.
    void firstArrowKeyMovesInTheList()
    {
        ConfigFolder config;
        auto w = newWindow();
        w->show();
        w->FFilters = {"Images=*.jpg", "Docs=*.doc"};
        w->RefreshFilterList();
        w->pmnuFilters->popup(w->tbtnFileFilter->mapToGlobal(QPoint(0, w->tbtnFileFilter->height())));
        QVERIFY(QTest::qWaitForWindowExposed(w->pmnuFilters));
        // Row 0 is current as soon as the popup opens, so one Down must land on row 1.
        QCOMPARE(w->lstFilters->currentIndex().row(), 0);
        // As the application routes keys while a menu is open: to the focus inside it.
        QWidget *popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        // Keys go to the popup's focus widget when it has one, else to the popup itself.
        QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Down);
        QCOMPARE(w->lstFilters->currentIndex().row(), 1);
        w->pmnuFilters->hide();
    }

    // Choosing from the menu checks the item, names it on the button and measures again with its
    // patterns; the history stays as it was. The item clicked is rebuilt away under the click.
    void choosingAFilter()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/pics/a.jpg", 2048);
        t.file("A/pics/b.txt", 999);
        auto w = newWindow();
        w->FFilters = {"Images=*.jpg;*.png", "Docs=*.doc"};
        w->FActiveFilter = 2;
        w->RefreshFilterList();
        // FHistory holds one entry; choosing measures FWorkingPath again without pushing onto the
        // history.
        w->FHistory = {t.path("A/pics")};
        w->FWorkingPath = t.path("A");
        chooseFromTheMenu(*w, 1);
        QCOMPARE(w->FActiveFilter, 1);
        QCOMPARE(menuCaptions(*w), (QStringList{"All Files", "Images [x]", "Docs"}));
        QCOMPARE(w->tbtnFileFilter->text(), QStringLiteral("Images"));
        // Only a.jpg matches Images, so 2048 bytes show as 2.00 Kb and b.txt's 999 bytes are left
        // out.
        QCOMPARE(w->BarGraph1->Title.mid(1), (QStringList{"Filter: Images", "Total Size: 2.00 Kb"}));
        QCOMPARE(w->FHistory, std::vector<std::string>{t.path("A/pics")});
    }

    // Fifty thousand filters: the menu holds them all in order, and one deep in the list can be
    // chosen from it.
    void choosingFromAHugeMenu()
    {
        constexpr int Filters = 50000;
        ConfigFolder config;
        auto w = newWindow();
        w->show();
        for (int i = 1; i <= Filters; ++i)
            w->FFilters.push_back("F" + std::to_string(i) + "=*." + std::to_string(i));
        w->FActiveFilter = 7;
        w->RefreshFilterList();
        // 50001 rows: All Files at 0, then F1 to F50000 at 1 to 50000.
        QCOMPARE(w->lstFilters->model()->rowCount(), Filters + 1);
        QCOMPARE(itemText(*w, 0), QStringLiteral("All Files"));
        QCOMPARE(itemText(*w, 7), QStringLiteral("F7 [x]"));
        QCOMPARE(itemText(*w, Filters), QStringLiteral("F50000"));
        QCOMPARE(w->tbtnFileFilter->text(), QStringLiteral("F7"));

        // Position 43210 lies far below the visible rows, so the helper must scroll before it
        // clicks.
        chooseFromTheMenu(*w, 43210);
        QCOMPARE(w->FActiveFilter, 43210);
        QCOMPARE(itemText(*w, 43210), QStringLiteral("F43210 [x]"));
        QCOMPARE(itemText(*w, 7), QStringLiteral("F7"));
        QCOMPARE(w->tbtnFileFilter->text(), QStringLiteral("F43210"));
        // Position 43210 maps to entry F43210=*.43210; the accessor returns the text after '='.
        QCOMPARE(w->GetActiveFilterString(), std::string("*.43210"));
    }

    void choosingBeforeAnyFolder()
    {
        ConfigFolder config;
        auto w = newWindow();
        w->FFilters = {"Images=*.jpg"};
        w->RefreshFilterList();
        chooseFromTheMenu(*w, 1);
        QCOMPARE(w->tbtnFileFilter->text(), QStringLiteral("Images"));
        // With no folder measured the title keeps its two prompt lines; choosing only relabels the
        // button.
        QCOMPARE(w->BarGraph1->Title, (QStringList{QStringLiteral("Double click a location on the left"),
                                                   QStringLiteral("or click a file system below to measure it")}));
    }

    void editorOkReplacesTheListAndEmptiesTheCache()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/B/C/x.jpg", 10);
        auto w = newWindow();
        w->FFilters = {"Images=*.jpg", "Docs=*.doc"};
        w->FActiveFilter = 1;
        w->RefreshFilterList();
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();
        // The measurement fills the folder cache so the case can see OK empty it.
        QVERIFY(!w->m_engine.folderCache().entries().empty());
        const QStringList title = w->BarGraph1->Title;

        editFilters(*w, [](TfrmEditFileFilters &e) { setName(e, 0, QStringLiteral("Pictures")); }, true);
        QCOMPARE(w->FFilters, (FilterEntries{"Pictures=*.jpg", "Docs=*.doc"}));
        QVERIFY(w->m_engine.folderCache().entries().empty());
        QCOMPARE(w->tbtnFileFilter->text(), QStringLiteral("Pictures")); // renamed, still active
        QCOMPARE(w->BarGraph1->Title, title); // no scan until the next one
        // Closing writes the list to the filter file, each line ending in CRLF.
        QVERIFY(w->close());
        QFile file(config.filterFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Pictures=*.jpg\r\nDocs=*.doc\r\n"));
    }

    void editorCancelChangesNothing()
    {
        ConfigFolder config;
        Tree t;
        t.file("A/B/C/x.jpg", 10);
        auto w = newWindow();
        w->FFilters = {"Images=*.jpg"};
        w->RefreshFilterList();
        w->FWorkingPath = t.path("A");
        w->actFindSizesExecute();
        const std::size_t cached = w->m_engine.folderCache().entries().size();
        editFilters(*w, [](TfrmEditFileFilters &e) { deleteRow(e, 0); }, false);
        QCOMPARE(w->FFilters, FilterEntries{"Images=*.jpg"});
        // After Cancel the cache keeps its size and the menu keeps two rows, All Files and Images.
        QCOMPARE(w->m_engine.folderCache().entries().size(), cached);
        QCOMPARE(w->lstFilters->model()->rowCount(), 2);
    }

    // The active filter is a position: deleting one before it makes the next one active.
    void deletingAFilterBeforeTheActiveOne()
    {
        ConfigFolder config;
        auto w = newWindow();
        w->FFilters = {"Images=*.jpg", "Docs=*.doc", "Music=*.mp3"};
        w->FActiveFilter = 2;
        w->RefreshFilterList();
        editFilters(*w, [](TfrmEditFileFilters &e) { deleteRow(e, 0); }, true);
        // Before: 1 Images, 2 Docs, 3 Music. After deleting row 0: 1 Docs, 2 Music, so the
        // unchanged 2 now names Music.
        QCOMPARE(w->FActiveFilter, 2);
        QCOMPARE(menuCaptions(*w), (QStringList{"All Files", "Docs", "Music [x]"}));
        QCOMPARE(w->tbtnFileFilter->text(), QStringLiteral("Music"));
    }

    // Deleting the active filter's position altogether falls back to all files everywhere.
    void activeFilterDeletedFallsBackToAllFiles()
    {
        ConfigFolder config;
        auto w = newWindow();
        w->FFilters = {"Images=*.jpg", "Docs=*.doc"};
        w->FActiveFilter = 2;
        w->RefreshFilterList();
        editFilters(*w, [](TfrmEditFileFilters &e) { deleteRow(e, 1); }, true);
        // Two entries less one leaves only position 1, so the old position 2 is out of range and
        // position 0 is checked.
        QCOMPARE(menuCaptions(*w), (QStringList{"All Files [x]", "Images"}));
        QCOMPARE(w->tbtnFileFilter->text(), QStringLiteral("All Files"));
        QCOMPARE(w->GetActiveFilterString(), std::string("*"));
        // The accessor names position 0 "All files", with a small f, while the menu caption reads
        // All Files.
        QCOMPARE(w->GetActiveFilterName(), QStringLiteral("All files"));
    }

    void accessorsFindPatternsByName_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QString>("name");
        QTest::newRow("all files") << 0 << "*" << "All files";
        QTest::newRow("a filter") << 2 << "*.doc" << "Docs";
        // Position 3 is the entry without '=', for which both its patterns and its name come out
        // empty.
        QTest::newRow("entry without =") << 3 << "" << "";
    }

    void accessorsFindPatternsByName()
    {
        QFETCH(int, active);
        QFETCH(QString, patterns);
        QFETCH(QString, name);
        ConfigFolder config;
        auto w = newWindow();
        w->FFilters = {"Images=*.jpg", "Docs=*.doc", "no equals sign"};
        // No RefreshFilterList: the accessors give their results straight from FFilters and
        // FActiveFilter.
        w->FActiveFilter = active;
        QCOMPARE(QString::fromStdString(w->GetActiveFilterString()), patterns);
        QCOMPARE(w->GetActiveFilterName(), name);
    }
};

QTEST_MAIN(TestFilterMenu)
#include "tst_filtermenu.moc"
