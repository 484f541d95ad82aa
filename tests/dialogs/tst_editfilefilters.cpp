/*
 * Drives the file-filter editor dialog through Qt Test, checking how a list of raw "name=patterns"
 * byte entries is split into a two-column grid, edited there and written back. Every case gets a
 * fresh dialog from init, shown and active, which cleanup deletes. load and filters convert
 * between QByteArray lists and the std::string vectors the dialog takes and returns, so round
 * trips can be compared byte for byte. Edits go through real cell editors opened with openEditorAt
 * and then driven by simulated keys and clicks. Refusals are observed through the column
 * delegate's nameRefused signal and the message label.
 */
#include "dialogs/EditFileFilters.h"
#include "dialogs/FilterNameDelegate.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using Entries = QList<QByteArray>;

class TestEditFileFilters : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadedRowsShown_data();
    void loadedRowsShown();
    void untouchedRowsComeBackByteForByte_data();
    void untouchedRowsComeBackByteForByte();
    void editedRowsWritten_data();
    void editedRowsWritten();
    void addRow_data();
    void addRow();
    void addedBlankRowDropped();
    void deleteRow_data();
    void deleteRow();
    void deleteKeyInCellEditsText();
    void cellRefused_data();
    void cellRefused();
    void nameAccepted_data();
    void nameAccepted();
    void okRefusesAListTheFileCannotKeep_data();
    void okRefusesAListTheFileCannotKeep();
    void handEditedFiles_data();
    void handEditedFiles();
    void patternsTypedIntoTheNameAreRefused();
    void okWithARefusedEditOpenKeepsTheDialog();
    void problemNoteGoesWithTheProblem_data();
    void problemNoteGoesWithTheProblem();

private:
    void load(const Entries &entries);
    Entries filters() const;
    QLineEdit *editName(int row);
    QLineEdit *openEditorAt(int row, int column);
    QLineEdit *openEditor(int row, int column) const;
    // Column 0 of this table holds the name and column 1 the patterns, as loadedRowsShown checks.
    QTableWidget *grid() const { return m_dialog->ValueListEditor1; }
    // Guarded pointer: it becomes null once the dialog is destroyed, so the delete in cleanup then
    // does nothing.
    QPointer<TfrmEditFileFilters> m_dialog;
};

void TestEditFileFilters::init()
{
    m_dialog = new TfrmEditFileFilters;
    m_dialog->show();
    // The key, focus and Tab checks below need an active window, so a case fails here rather than
    // later if activation never comes.
    QVERIFY(QTest::qWaitForWindowActive(m_dialog));
}

void TestEditFileFilters::cleanup()
{
    delete m_dialog;
}

void TestEditFileFilters::load(const Entries &entries)
{
    // The dialog takes raw std::string entries, so bytes that are not valid UTF-8 reach it
    // unchanged.
    std::vector<std::string> bytes;
    for (const QByteArray &entry : entries)
        bytes.push_back(entry.toStdString());
    m_dialog->setFilters(bytes);
}

Entries TestEditFileFilters::filters() const
{
    Entries entries;
    // fromStdString copies by size, so a NUL inside an entry survives, as the NUL case in
    // nameAccepted needs.
    for (const std::string &entry : m_dialog->filters())
        entries.append(QByteArray::fromStdString(entry));
    return entries;
}

// Only looks for an editor that is already open and never opens one; the result is null when the
// cell has no editor or its widget is no QLineEdit.
QLineEdit *TestEditFileFilters::openEditor(int row, int column) const
{
    return qobject_cast<QLineEdit *>(grid()->indexWidget(grid()->model()->index(row, column)));
}

QLineEdit *TestEditFileFilters::editName(int row)
{
    return openEditorAt(row, 0);
}

QLineEdit *TestEditFileFilters::openEditorAt(int row, int column)
{
    // The cell is made current first, so later checks of currentRow and currentColumn, and Tab
    // moves, start from the edited cell.
    grid()->setCurrentCell(row, column);
    grid()->editItem(grid()->item(row, column));
    return openEditor(row, column);
}

void TestEditFileFilters::loadedRowsShown_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("patterns");

    QTest::newRow("name and patterns") << QByteArray("Images=*.jpg;*.png") << "Images" << "*.jpg;*.png";
    // Only the first = splits the entry, so "Odd=a=b;*.c" gives the name "Odd" and the patterns
    // "a=b;*.c".
    QTest::newRow("later = belongs to the patterns") << QByteArray("Odd=a=b;*.c") << "Odd" << "a=b;*.c";
    // An entry with no = has an empty name, and its whole text goes to the patterns column.
    QTest::newRow("no = shows the whole text") << QByteArray("README") << "" << "README";
    QTest::newRow("empty name") << QByteArray("=*.x") << "" << "*.x";
    QTest::newRow("UTF-8") << QByteArray("Fotos \xc3\xa4=*.jpg") << QString::fromUtf8("Fotos \xc3\xa4") << "*.jpg";
}

void TestEditFileFilters::loadedRowsShown()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, name);
    QFETCH(QString, patterns);

    load({entry});
    QCOMPARE(grid()->rowCount(), 1);
    QCOMPARE(grid()->item(0, 0)->text(), name);
    QCOMPARE(grid()->item(0, 1)->text(), patterns);
}

void TestEditFileFilters::untouchedRowsComeBackByteForByte_data()
{
    QTest::addColumn<Entries>("entries");
    // Tells whether loading alone should show the message label, noting a problem in the file
    // without changing any entry.
    QTest::addColumn<bool>("problemNoticed");

    QTest::newRow("empty list") << Entries() << false;
    QTest::newRow("plain") << Entries({"Images=*.jpg;*.png", "Docs=*.txt"}) << false;
    // "Images" and "images" count as one name, so loading this list raises the note.
    QTest::newRow("names clashing in case") << Entries({"Images=*.jpg", "Docs=*.txt", "images=*.png"}) << true;
    QTest::newRow("entry without =: patterns without a name") << Entries({"Images=*.jpg", "README"}) << true;
    QTest::newRow("empty names") << Entries({"=", "Docs=*.txt", "=*.x"}) << true;
    // Bytes that are not UTF-8 alone raise no note.
    QTest::newRow("bytes that are not UTF-8") << Entries({"Bin\xff=*.\xfe", "Docs=*.txt"}) << false;
}

void TestEditFileFilters::untouchedRowsComeBackByteForByte()
{
    QFETCH(Entries, entries);
    QFETCH(bool, problemNoticed);

    load(entries);
    QCOMPARE(grid()->rowCount(), entries.size());
    // Even entries that raise a note come back exactly as they were loaded.
    QCOMPARE(filters(), entries);
    QCOMPARE(m_dialog->lblMessage->isVisibleTo(m_dialog), problemNoticed);
}

void TestEditFileFilters::editedRowsWritten_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Entries>("expected");

    const Entries two({"Images=*.jpg", "Docs=*.txt"});
    QTest::newRow("patterns") << two << 0 << 1 << "*.jpeg" << Entries({"Images=*.jpeg", "Docs=*.txt"});
    QTest::newRow("name") << two << 1 << 0 << "Texts" << Entries({"Images=*.jpg", "Texts=*.txt"});
    // The loaded text becomes the patterns, so naming the row gives "Read=README".
    QTest::newRow("entry without = given a name") << Entries({"README"}) << 0 << 0 << "Read" << Entries({"Read=README"});
    QTest::newRow("other row keeps its bytes") << Entries({"Bin\xff=*.x", "B=*.y"}) << 1 << 1 << "*.z"
                                               << Entries({"Bin\xff=*.x", "B=*.z"});
    // Only the patterns cell changes, so the untouched name keeps its loaded non-UTF-8 bytes when
    // the entry is rebuilt.
    QTest::newRow("edit back to the loaded text") << Entries({"Bin\xff=*.x"}) << 0 << 1 << "*.x"
                                                  << Entries({"Bin\xff=*.x"});
}

void TestEditFileFilters::editedRowsWritten()
{
    QFETCH(Entries, entries);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(Entries, expected);

    load(entries);
    // The intermediate text makes the final setText a real change even when the text matches what
    // was loaded, as in the last case.
    grid()->item(row, column)->setText(QStringLiteral("changed meanwhile"));
    grid()->item(row, column)->setText(text);
    QCOMPARE(filters(), expected);
}

void TestEditFileFilters::addRow_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Add button") << false;
    QTest::newRow("Insert key") << true;
}

void TestEditFileFilters::addRow()
{
    QFETCH(bool, byKey);

    load({"A=*.a", "B=*.b"});
    // With row 0 current, the new row is inserted at row 1, between A and B.
    grid()->setCurrentCell(0, 1);
    // The grid needs focus for the Insert key to reach it.
    grid()->setFocus();
    if (byKey)
        QTest::keyClick(grid(), Qt::Key_Insert);
    else
        QTest::mouseClick(m_dialog->btnAddFilter, Qt::LeftButton);

    QCOMPARE(grid()->rowCount(), 3);
    QCOMPARE(grid()->currentRow(), 1);
    // The new row's name editor is already open, with no extra click.
    QLineEdit *name = openEditor(1, 0);
    QVERIFY(name);
    QTest::keyClicks(name, QStringLiteral("C"));
    // Tab commits the name and opens the patterns editor of the same row.
    QTest::keyClick(name, Qt::Key_Tab);
    QLineEdit *patterns = openEditor(1, 1);
    QVERIFY(patterns);
    QTest::keyClicks(patterns, QStringLiteral("*.c"));
    QTest::keyClick(patterns, Qt::Key_Tab);
    // The added row keeps its place between A and B in the written list.
    QCOMPARE(filters(), Entries({"A=*.a", "C=*.c", "B=*.b"}));
}

void TestEditFileFilters::addedBlankRowDropped()
{
    load({"A=*.a"});
    m_dialog->actAddFilter->trigger();
    QLineEdit *name = openEditor(1, 0);
    QVERIFY(name);
    QTest::keyClick(name, Qt::Key_Escape);
    QCOMPARE(grid()->rowCount(), 2);
    // The cancelled row stays in the grid, but the blank row the user added is left out of the
    // list, whereas loaded blank entries come back.
    QCOMPARE(filters(), Entries({"A=*.a"}));
}

void TestEditFileFilters::deleteRow_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Delete button") << false;
    QTest::newRow("Delete key") << true;
}

void TestEditFileFilters::deleteRow()
{
    QFETCH(bool, byKey);

    load({"A=*.a", "B=*.b", "C=*.c"});
    auto remove = [&] {
        // The grid takes focus each time so the Delete key reaches it; the button works on the
        // current row either way.
        grid()->setFocus();
        if (byKey)
            QTest::keyClick(grid(), Qt::Key_Delete);
        else
            QTest::mouseClick(m_dialog->btnDeleteFilter, Qt::LeftButton);
    };
    grid()->setCurrentCell(1, 1);
    remove();
    QCOMPARE(filters(), Entries({"A=*.a", "C=*.c"}));

    // After the first deletion a row is still current, so two more deletions empty the grid.
    remove();
    remove();
    QCOMPARE(grid()->rowCount(), 0);
    // With no row left to delete, the button is disabled.
    QVERIFY(!m_dialog->btnDeleteFilter->isEnabled());
}

void TestEditFileFilters::deleteKeyInCellEditsText()
{
    load({"Abc=*.a"});
    QLineEdit *name = editName(0);
    QVERIFY(name);
    QCOMPARE(QApplication::focusWidget(), name);
    name->setCursorPosition(0);
    // Inside an open cell editor, Delete removes a character and not the row.
    QTest::keyClick(name, Qt::Key_Delete);
    QCOMPARE(name->text(), QStringLiteral("bc"));
    QCOMPARE(grid()->rowCount(), 1);
}

void TestEditFileFilters::cellRefused_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("commitKey");

    // 0 stands for no key: the edit is ended by making another cell current.
    const int moveAway = 0;
    const int name = 0;
    const int patterns = 1;
    // Row 0 is renamed to a name equal to row 1's "Docs" ignoring case, an exact match included.
    QTest::newRow("name used in other case, Tab") << name << "DOCS" << int(Qt::Key_Tab);
    QTest::newRow("name used in other case, Enter") << name << "docs" << int(Qt::Key_Return);
    QTest::newRow("name used in other case, moving away") << name << "Docs" << moveAway;
    QTest::newRow("name contains =, Tab") << name << "Im=ages" << int(Qt::Key_Tab);
    QTest::newRow("name contains =, moving away") << name << "=" << moveAway;
    // Line breaks and carriage returns are refused in either column.
    QTest::newRow("pasted name with a line break, Tab") << name << "Pic\ntures" << int(Qt::Key_Tab);
    QTest::newRow("pasted patterns with a line break, Enter") << patterns << "*.png\n*.gif" << int(Qt::Key_Return);
    QTest::newRow("pasted patterns with a CR, moving away") << patterns << "*.png\r" << moveAway;
    QTest::newRow("pasted patterns with a CR, Tab") << patterns << "*.png\r" << int(Qt::Key_Tab);
}

void TestEditFileFilters::cellRefused()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, commitKey);

    const Entries entries({"Images=*.jpg", "Docs=*.txt"});
    load(entries);
    // Both columns use a FilterNameDelegate, and each emits nameRefused with the message it shows.
    auto *delegate = qobject_cast<FilterNameDelegate *>(grid()->itemDelegateForColumn(column));
    QVERIFY(delegate);
    QSignalSpy refused(delegate, &FilterNameDelegate::nameRefused);

    const QString before = grid()->item(0, column)->text();
    QLineEdit *editor = openEditorAt(0, column);
    QVERIFY(editor);
    editor->setText(text);
    if (commitKey != 0) {
        QTest::keyClick(editor, static_cast<Qt::Key>(commitKey));
        // With Tab or Enter the refused editor stays open on the same cell and keeps focus.
        QCOMPARE(openEditor(0, column), editor);
        QCOMPARE(grid()->currentRow(), 0);
        QCOMPARE(grid()->currentColumn(), column);
        QCOMPARE(QApplication::focusWidget(), editor);
    } else {
        // Moving away closes the editor, and the refused text is dropped.
        grid()->setCurrentCell(1, 1 - column);
        QVERIFY(!openEditor(0, column));
    }
    // Lets events posted during the refusal run before the signal count and label are checked.
    QCoreApplication::processEvents();

    QCOMPARE(refused.count(), 1);
    QVERIFY(m_dialog->lblMessage->isVisibleTo(m_dialog));
    // The label shows exactly the message the signal carried.
    QCOMPARE(m_dialog->lblMessage->text(), refused.at(0).at(0).toString());
    // The cell keeps its old text, and the written list is unchanged.
    QCOMPARE(grid()->item(0, column)->text(), before);
    QCOMPARE(filters(), entries);
}

void TestEditFileFilters::nameAccepted_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Entries>("expected");

    // A row may take its own name in another case.
    QTest::newRow("own name in other case") << Entries({"Images=*.jpg", "Docs=*.txt"}) << 0 << "IMAGES"
                                            << Entries({"IMAGES=*.jpg", "Docs=*.txt"});
    // A clash already loaded from the file is not refused when the name is entered again
    // unchanged, and the clash is kept.
    QTest::newRow("loaded clash left as it is") << Entries({"A=1", "a=2"}) << 1 << "a" << Entries({"A=1", "a=2"});
    QTest::newRow("loaded clash resolved") << Entries({"A=1", "a=2"}) << 1 << "b" << Entries({"A=1", "b=2"});
    // The file keeps a NUL within its entry, so a cell may hold one.
    QTest::newRow("NUL in a name") << Entries({"A=1"}) << 0 << QStringLiteral("P") + QChar(0) + QStringLiteral("Q")
                                   << Entries({QByteArray("P\0Q=1", 5)});
    // A name with wildcards is accepted when the row has patterns, unlike in
    // patternsTypedIntoTheNameAreRefused.
    QTest::newRow("wildcards in a name with patterns") << Entries({"A=*.a"}) << 0 << "A*" << Entries({"A*=*.a"});
    // An empty name beside rows with empty names raises no refusal, and both blank entries are
    // kept.
    QTest::newRow("no name beside blank rows") << Entries({"", "=", "A=1"}) << 2 << "" << Entries({"", "=", "=1"});
    // The typed name differs in bytes from the loaded one, so the two do not clash.
    QTest::newRow("a name the engine tells apart") << Entries({"Bin\xff=1", "B=2"}) << 1 << QString::fromUtf8("Bin\xef\xbf\xbd")
                                                   << Entries({"Bin\xff=1", "Bin\xef\xbf\xbd=2"});
}

void TestEditFileFilters::nameAccepted()
{
    QFETCH(Entries, entries);
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(Entries, expected);

    load(entries);
    auto *delegate = qobject_cast<FilterNameDelegate *>(grid()->itemDelegateForColumn(0));
    QVERIFY(delegate);
    QSignalSpy refused(delegate, &FilterNameDelegate::nameRefused);
    QLineEdit *editor = editName(row);
    QVERIFY(editor);
    editor->setText(name);
    QTest::keyClick(editor, Qt::Key_Tab);

    QCOMPARE(refused.count(), 0);
    // An accepted name closes its editor on Tab.
    QVERIFY(!openEditor(row, 0));
    QCOMPARE(filters(), expected);
}

void TestEditFileFilters::okRefusesAListTheFileCannotKeep_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("patternsOfRow1");
    QTest::addColumn<QPoint>("cellToChange"); // row, column; (-1, -1) when OK takes the list

    const QPoint none(-1, -1);
    QTest::newRow("unique names") << Entries({"A=*.a", "B=*.b"}) << QString() << none;
    // One empty entry is accepted.
    QTest::newRow("one empty entry") << Entries({"A=*.a", ""}) << QString() << none;
    // A row with patterns but no name is refused, and the current cell moves to that row's name.
    QTest::newRow("patterns without a name") << Entries({"A=*.a", "=*.b"}) << QString() << QPoint(1, 0);
    QTest::newRow("entry without =") << Entries({"A=*.a", "README"}) << QString() << QPoint(1, 0);
    // Rows holding only = pass, even two of them.
    QTest::newRow("two blank rows") << Entries({"=", "A=*.a", "="}) << QString() << none;
    // For a case clash, the later row of the pair becomes the cell to change.
    QTest::newRow("names equal but for case") << Entries({"Docs=*.txt", "B=*.b", "DOCS=*.doc"}) << QString() << QPoint(2, 0);
    // Text set directly on the item bypasses the delegate, so only OK catches the line break.
    QTest::newRow("line break set in a cell") << Entries({"A=*.a", "B=*.b"}) << QStringLiteral("*.b\n*.c") << QPoint(1, 1);
}

void TestEditFileFilters::okRefusesAListTheFileCannotKeep()
{
    QFETCH(Entries, entries);
    QFETCH(QString, patternsOfRow1);
    QFETCH(QPoint, cellToChange);

    load(entries);
    if (!patternsOfRow1.isEmpty())
        grid()->item(1, 1)->setText(patternsOfRow1);
    // Starting from another cell shows that a refused OK moves the current cell to the problem.
    grid()->setCurrentCell(0, 1);
    QTest::mouseClick(m_dialog->btnOK, Qt::LeftButton);
    const bool accepted = cellToChange == QPoint(-1, -1);
    QCOMPARE(m_dialog->isVisible(), !accepted);
    QCOMPARE(m_dialog->result() == QDialog::Accepted, accepted);
    QCOMPARE(m_dialog->lblMessage->isVisibleTo(m_dialog), !accepted);
    if (!accepted) {
        QCOMPARE(QPoint(grid()->currentRow(), grid()->currentColumn()), cellToChange);
        // After a refusal, focus goes to the grid so the user can fix the cell.
        QCOMPARE(QApplication::focusWidget(), grid());
    }
}

// Files edited by hand: what the engine tells apart the editor keeps apart, and a cell changed
// beside a loaded one leaves the loaded one's bytes as they were.
void TestEditFileFilters::handEditedFiles_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QPoint>("cell"); // row, column
    QTest::addColumn<QString>("text");
    QTest::addColumn<Entries>("expected"); // empty when OK refuses the list

    // Empty entries keep their places around the edited row.
    QTest::newRow("two blank lines") << Entries({"A=*.a", "", ""}) << QPoint(0, 1) << "*.b" << Entries({"A=*.b", "", ""});
    QTest::newRow("a name that is not UTF-8, patterns edited")
        << Entries({"\xff\xfe=*.x", "Bin\xff=*.y", "Bin\xfe=*.z"}) << QPoint(0, 1) << "*.w"
        << Entries({"\xff\xfe=*.w", "Bin\xff=*.y", "Bin\xfe=*.z"});
    QTest::newRow("patterns that are not UTF-8, name edited")
        << Entries({"Bin=*.\xff", "B=1"}) << QPoint(0, 0) << "Bins" << Entries({"Bins=*.\xff", "B=1"});
    // OK refuses a list with a case clash even after an unrelated edit.
    QTest::newRow("names equal but for case") << Entries({"Docs=*.txt", "DOCS=*.doc"}) << QPoint(0, 1) << "*.text"
                                              << Entries();
}

void TestEditFileFilters::handEditedFiles()
{
    QFETCH(Entries, entries);
    QFETCH(QPoint, cell);
    QFETCH(QString, text);
    QFETCH(Entries, expected);

    load(entries);
    // The note shows on load exactly in the case where OK later refuses.
    QCOMPARE(m_dialog->lblMessage->isVisibleTo(m_dialog), expected.isEmpty());
    grid()->item(cell.x(), cell.y())->setText(text);
    QTest::mouseClick(m_dialog->btnOK, Qt::LeftButton);
    QCOMPARE(m_dialog->result() == QDialog::Accepted, !expected.isEmpty());
    if (!expected.isEmpty())
        QCOMPARE(filters(), expected);
}

// After a refused name the editor stays on the name, and patterns typed there by mistake are
// refused too instead of becoming the name.
void TestEditFileFilters::patternsTypedIntoTheNameAreRefused()
{
    load({"Images=*.jpg"});
    m_dialog->actAddFilter->trigger();
    QLineEdit *name = openEditor(1, 0);
    QVERIFY(name);
    // "images" clashes with "Images" ignoring case and is refused.
    QTest::keyClicks(name, QStringLiteral("images"));
    QTest::keyClick(name, Qt::Key_Tab);
    QCOMPARE(openEditor(1, 0), name);
    QCOMPARE(QApplication::focusWidget(), name);
    // Typing replaces the refused text instead of adding to it, as the next check shows.
    QTest::keyClicks(name, QStringLiteral("*.gif"));
    QCOMPARE(name->text(), QStringLiteral("*.gif"));
    // This row has no patterns yet, so a pattern-like name is refused.
    QTest::keyClick(name, Qt::Key_Tab);
    QCOMPARE(openEditor(1, 0), name);
    // The message quotes the refused text.
    QVERIFY(m_dialog->lblMessage->text().contains(QStringLiteral("*.gif")));

    QTest::keyClicks(name, QStringLiteral("GIFs"));
    QTest::keyClick(name, Qt::Key_Tab);
    QLineEdit *patterns = openEditor(1, 1);
    QVERIFY(patterns);
    QTest::keyClicks(patterns, QStringLiteral("*.gif"));
    // OK commits the patterns still open in their editor, without Tab.
    QTest::mouseClick(m_dialog->btnOK, Qt::LeftButton);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(filters(), Entries({"Images=*.jpg", "GIFs=*.gif"}));
}

void TestEditFileFilters::okWithARefusedEditOpenKeepsTheDialog()
{
    load({"Images=*.jpg", "Docs=*.txt"});
    QLineEdit *editor = editName(0);
    QVERIFY(editor);
    editor->setText(QStringLiteral("docs"));
    // OK with a clashing name still in an open editor keeps the dialog, the editor and its text.
    QTest::mouseClick(m_dialog->btnOK, Qt::LeftButton);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(openEditor(0, 0), editor);
    QCOMPARE(editor->text(), QStringLiteral("docs"));
    // The message names the existing row "Docs" that the typed name clashes with.
    QVERIFY(m_dialog->lblMessage->text().contains(QStringLiteral("Docs")));

    editor->setText(QStringLiteral("Pictures"));
    // Once the name is fixed, OK commits the open editor and accepts.
    QTest::mouseClick(m_dialog->btnOK, Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(filters(), Entries({"Pictures=*.jpg", "Docs=*.txt"}));
}

void TestEditFileFilters::problemNoteGoesWithTheProblem_data()
{
    QTest::addColumn<bool>("byDeleting");
    QTest::newRow("clashing name changed") << false;
    QTest::newRow("clashing row deleted") << true;
}

void TestEditFileFilters::problemNoteGoesWithTheProblem()
{
    QFETCH(bool, byDeleting);

    // "A" and "a" clash, so the note shows on load.
    load({"A=*.a", "B=*.b", "a=*.c"});
    QVERIFY(m_dialog->lblMessage->isVisibleTo(m_dialog));
    if (byDeleting) {
        grid()->setCurrentCell(2, 0);
        m_dialog->actDeleteFilter->trigger();
    } else {
        QLineEdit *editor = editName(2);
        QVERIFY(editor);
        editor->setText(QStringLiteral("C"));
        QTest::keyClick(editor, Qt::Key_Tab);
    }
    // Removing the clash, by renaming or deleting, hides the note.
    QVERIFY(!m_dialog->lblMessage->isVisibleTo(m_dialog));
}

QTEST_MAIN(TestEditFileFilters)
#include "tst_editfilefilters.moc"
