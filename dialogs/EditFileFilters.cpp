/*
 * A dialog for editing a list of filter entries as a grid of names and patterns. setFilters splits
 * each entry into its two cells and keeps the entry's loaded bytes on the name cell. filters()
 * writes back the loaded bytes for each row whose cells still show the loaded text, and otherwise
 * builds an entry from the cells. Delegates on both columns refuse bad text as it is committed,
 * the message label shows why, and every cell change or removed row rechecks the whole list. OK
 * commits any open editor, then accepts only a list without problems, else puts the cursor on the
 * cell at fault.
 */
#include "dialogs/EditFileFilters.h"

#include "dialogs/FilterEntry.h"
#include "dialogs/FilterListCheck.h"
#include "dialogs/FilterNameDelegate.h"
#include "engine/filters/FilterList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The entry's bytes as loaded, kept with its name cell so that a cell left as it was is written
// back with its bytes even where decoding lost something.
constexpr int kLoadedEntryRole = Qt::UserRole;

// Gives empty text for a cell without an item, so callers need not check.
QString cellText(const QTableWidget &grid, int row, int column)
{
    const QTableWidgetItem *item = grid.item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// The grid comes first because the actions attach to it and follow its current cell. The actions
// come before the panel because its tool buttons take them.
TfrmEditFileFilters::TfrmEditFileFilters(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Edit File Filters"));
    resize(319, 296);
    setMinimumSize(300, 200);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    setFont(arial);

    createGrid();
    createActions();
    createPanel();

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    // The message quotes filter names, which are shown as they are, never read as markup.
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setContentsMargins(8, 4, 8, 0);
    lblMessage->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ValueListEditor1, 1);
    layout->addWidget(lblMessage);
    layout->addWidget(Panel1);
}

TfrmEditFileFilters::~TfrmEditFileFilters()
{
    // Destroying the grid commits an open cell editor, whose signals must reach a whole dialog.
    delete ValueListEditor1;
}

void TfrmEditFileFilters::createGrid()
{
    ValueListEditor1 = new QTableWidget(0, 2, this);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setHorizontalHeaderLabels({tr("Filter Name"), tr("Filter")});
    ValueListEditor1->setColumnWidth(kNameColumn, 115);
    ValueListEditor1->setColumnWidth(kPatternsColumn, 198);
    ValueListEditor1->verticalHeader()->hide();
    // The style's minimum row height is above 20 pixels, so it is lowered first.
    ValueListEditor1->verticalHeader()->setMinimumSectionSize(20);
    ValueListEditor1->verticalHeader()->setDefaultSectionSize(20);
    ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
    ValueListEditor1->setTabKeyNavigation(true);

    // Names are checked with their row, so a name may match its own row but no other. Patterns are
    // checked by text alone.
    auto *names = new FilterNameDelegate(
        [this](int row, const QString &name) { return whyNameRefused(row, name); }, ValueListEditor1);
    ValueListEditor1->setItemDelegateForColumn(kNameColumn, names);
    auto *patterns = new FilterNameDelegate([](int, const QString &text) { return whyCellTextRefused(text); },
                                            ValueListEditor1);
    ValueListEditor1->setItemDelegateForColumn(kPatternsColumn, patterns);
    // Refusals from either column go to the message label.
    for (FilterNameDelegate *delegate : {names, patterns})
        connect(delegate, &FilterNameDelegate::nameRefused, this, &TfrmEditFileFilters::showMessage);
    // Any cell edit or removed row rechecks the whole list and replaces the message.
    connect(ValueListEditor1, &QTableWidget::itemChanged, this, &TfrmEditFileFilters::noteListProblems);
    connect(ValueListEditor1->model(), &QAbstractItemModel::rowsRemoved, this, &TfrmEditFileFilters::noteListProblems);
}

void TfrmEditFileFilters::createActions()
{
    actAddFilter = new QAction(tr("&Add Filter"), this);
    actAddFilter->setIconText(tr("Add"));
    actAddFilter->setToolTip(tr("Add a filter below the current one (Insert)"));
    actAddFilter->setShortcut(QKeySequence(Qt::Key_Insert));
    connect(actAddFilter, &QAction::triggered, this, &TfrmEditFileFilters::addFilterRow);

    actDeleteFilter = new QAction(tr("&Delete Filter"), this);
    actDeleteFilter->setIconText(tr("Delete"));
    actDeleteFilter->setToolTip(tr("Delete the current filter (Delete)"));
    actDeleteFilter->setShortcut(QKeySequence(Qt::Key_Delete));
    actDeleteFilter->setEnabled(false);
    connect(actDeleteFilter, &QAction::triggered, this, &TfrmEditFileFilters::deleteFilterRow);
    // Delete is enabled only while some row is current. The lambda is tied to the action, so its
    // connection ends with it.
    connect(ValueListEditor1, &QTableWidget::currentCellChanged, actDeleteFilter,
            [action = actDeleteFilter](int row) { action->setEnabled(row >= 0); });

    // The keys act on the grid only, so inside a cell editor Delete still deletes text.
    for (QAction *action : {actAddFilter, actDeleteFilter}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        ValueListEditor1->addAction(action);
    }
    // Right-clicking the grid offers the two actions as its menu.
    ValueListEditor1->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TfrmEditFileFilters::createPanel()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);

    btnOK = new QPushButton(tr("OK"), Panel1);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // A click leaves the focus in an open cell editor, so OK can still refuse the edit there
    // instead of the editor dropping it on losing the focus.
    btnOK->setFocusPolicy(Qt::TabFocus);
    // OK checks the list through acceptIfKeepable instead of accepting directly.
    connect(btnOK, &QPushButton::clicked, this, &TfrmEditFileFilters::acceptIfKeepable);

    btnCancel = new QPushButton(tr("Cancel"), Panel1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Cancel closes the dialog without checking anything.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    btnAddFilter = new QToolButton(Panel1);
    btnAddFilter->setObjectName(QStringLiteral("btnAddFilter"));
    btnAddFilter->setDefaultAction(actAddFilter);
    btnDeleteFilter = new QToolButton(Panel1);
    btnDeleteFilter->setObjectName(QStringLiteral("btnDeleteFilter"));
    btnDeleteFilter->setDefaultAction(actDeleteFilter);

    for (QPushButton *button : {btnOK, btnCancel})
        button->setFixedSize(75, 25);
    for (QToolButton *button : {btnAddFilter, btnDeleteFilter})
        button->setFixedSize(56, 25);

    // OK at 8, 8 and Cancel 7 pixels from the right edge, whatever the width.
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(8, 8, 7, 8);
    row->setSpacing(6);
    row->addWidget(btnOK);
    row->addWidget(btnAddFilter);
    row->addWidget(btnDeleteFilter);
    row->addStretch();
    row->addWidget(btnCancel);
}

void TfrmEditFileFilters::setFilters(const std::vector<std::string> &entries)
{
    // Signals are held back while loading, so no row triggers a recheck; the single
    // noteListProblems at the end does it once.
    const QSignalBlocker quiet(ValueListEditor1);
    ValueListEditor1->setRowCount(0);
    for (const std::string &entry : entries) {
        const int row = ValueListEditor1->rowCount();
        ValueListEditor1->insertRow(row);
        auto *name = new QTableWidgetItem(cellTextOf(loadedCellBytes(entry, kNameColumn)));
        // Only the name item holds the whole entry as loaded; loadedEntry reads it from there for
        // both columns.
        name->setData(kLoadedEntryRole, QByteArray(entry.data(), static_cast<qsizetype>(entry.size())));
        ValueListEditor1->setItem(row, kNameColumn, name);
        auto *patterns = new QTableWidgetItem(cellTextOf(loadedCellBytes(entry, kPatternsColumn)));
        ValueListEditor1->setItem(row, kPatternsColumn, patterns);
    }
    ValueListEditor1->setCurrentCell(entries.empty() ? -1 : 0, kNameColumn);
    // Set here because the blocker also kept back currentCellChanged, which would otherwise enable
    // the action.
    actDeleteFilter->setEnabled(!entries.empty());
    noteListProblems();
}

// Skips dropped rows. A row left as it was is written back with its loaded bytes exactly. A
// changed row is rebuilt from its cells, and an unchanged cell in it still gives its loaded bytes.
std::vector<std::string> TfrmEditFileFilters::filters() const
{
    std::vector<std::string> entries;
    for (int row = 0; row < ValueListEditor1->rowCount(); ++row) {
        if (isDropped(row))
            continue;
        const QVariant loaded = loadedEntry(row);
        if (loaded.isValid() && isAsLoaded(row, kNameColumn) && isAsLoaded(row, kPatternsColumn))
            entries.push_back(loaded.toByteArray().toStdString());
        else
            entries.push_back(makeFilterEntry(cellBytes(row, kNameColumn), cellBytes(row, kPatternsColumn)));
    }
    return entries;
}

void TfrmEditFileFilters::addFilterRow()
{
    const int current = ValueListEditor1->currentRow();
    // The new row goes below the current one, or at the end when none is current: with row 2
    // current it becomes row 3.
    const int row = current >= 0 ? current + 1 : ValueListEditor1->rowCount();
    ValueListEditor1->insertRow(row);
    ValueListEditor1->setItem(row, kNameColumn, new QTableWidgetItem);
    ValueListEditor1->setItem(row, kPatternsColumn, new QTableWidgetItem);
    ValueListEditor1->setCurrentCell(row, kNameColumn);
    // Opens the name cell for typing at once.
    ValueListEditor1->editItem(ValueListEditor1->item(row, kNameColumn));
}

void TfrmEditFileFilters::deleteFilterRow()
{
    const int row = ValueListEditor1->currentRow();
    // Nothing happens when no row is current.
    if (row >= 0)
        ValueListEditor1->removeRow(row);
}

QString TfrmEditFileFilters::nameAt(int row) const
{
    return cellText(*ValueListEditor1, row, kNameColumn);
}

// An unchanged cell gives its slice of the loaded bytes; an edited or new one gives the bytes of
// its text.
std::string TfrmEditFileFilters::cellBytes(int row, int column) const
{
    const QVariant loaded = loadedEntry(row);
    if (loaded.isValid() && isAsLoaded(row, column))
        return std::string(loadedCellBytes(loaded.toByteArray().toStdString(), column));
    return bytesOfCellText(cellText(*ValueListEditor1, row, column));
}

// Compares the text the loaded bytes decode to with the cell's text now; rows added in the dialog
// are never as loaded.
bool TfrmEditFileFilters::isAsLoaded(int row, int column) const
{
    const QVariant loaded = loadedEntry(row);
    if (!loaded.isValid())
        return false;
    const std::string entry = loaded.toByteArray().toStdString();
    return cellTextOf(loadedCellBytes(entry, column)) == cellText(*ValueListEditor1, row, column);
}

// Invalid for rows added in the dialog or rows without a name item.
QVariant TfrmEditFileFilters::loadedEntry(int row) const
{
    const QTableWidgetItem *name = ValueListEditor1->item(row, kNameColumn);
    return name ? name->data(kLoadedEntryRole) : QVariant();
}

// Only an added row with both cells empty is dropped; a loaded row emptied by hand still counts
// and is checked.
bool TfrmEditFileFilters::isDropped(int row) const
{
    return !loadedEntry(row).isValid() && nameAt(row).isEmpty()
           && cellText(*ValueListEditor1, row, kPatternsColumn).isEmpty();
}

// The text rules come first and depend on whether the row has patterns. After them an empty name
// needs no duplicate check. Otherwise every other row's name bytes are compared, and the message
// names the first match by its number counted from 1.
QString TfrmEditFileFilters::whyNameRefused(int row, const QString &name) const
{
    const bool hasPatterns = !cellText(*ValueListEditor1, row, kPatternsColumn).isEmpty();
    if (const QString reason = whyNameTextRefused(name, hasPatterns); !reason.isEmpty())
        return reason;
    const std::string bytes = bytesOfCellText(name);
    if (bytes.empty())
        return {};
    for (int other = 0; other < ValueListEditor1->rowCount(); ++other) {
        if (other != row && sameFilterName(cellBytes(other, kNameColumn), bytes))
            return nameTakenMessage(other + 1, nameAt(other));
    }
    return {};
}

// Dropped rows are left out of the check, but the rest keep their numbers counted from 1, so
// messages match the grid.
FilterRowsProblem TfrmEditFileFilters::whyListRefused() const
{
    std::vector<FilterRow> rows;
    for (int row = 0; row < ValueListEditor1->rowCount(); ++row) {
        if (!isDropped(row))
            rows.push_back({row + 1, cellBytes(row, kNameColumn), cellBytes(row, kPatternsColumn)});
    }
    return whyFilterRowsRefused(rows);
}

void TfrmEditFileFilters::noteListProblems()
{
    showMessage(whyListRefused().reason);
}

void TfrmEditFileFilters::acceptIfKeepable()
{
    // An editor open on the current cell is committed through its delegate first. If the delegate
    // refuses it, the dialog stays open with the editor and its message.
    const QModelIndex current = ValueListEditor1->currentIndex();
    if (QWidget *editor = current.isValid() ? ValueListEditor1->indexWidget(current) : nullptr) {
        auto *delegate = qobject_cast<FilterNameDelegate *>(ValueListEditor1->itemDelegateForColumn(current.column()));
        if (delegate && !delegate->commitEditor(editor))
            return;
    }
    const FilterRowsProblem problem = whyListRefused();
    showMessage(problem.reason);
    if (problem.reason.isEmpty()) {
        accept();
        return;
    }
    // The cursor goes where the change is needed, so what is typed next mends it.
    ValueListEditor1->setCurrentCell(problem.number - 1, problem.column);
    ValueListEditor1->setFocus();
}

void TfrmEditFileFilters::showMessage(const QString &text)
{
    lblMessage->setText(text);
    // Empty text hides the label, so no blank line stays above the buttons.
    lblMessage->setVisible(!text.isEmpty());
}
