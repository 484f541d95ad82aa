/*
 * Lists file types through a FileTypesModel, with a gradient bar in the Bar column and a multi-row
 * selection. Every selection change asks selectedPatterns whether the selected types make exact
 * patterns, and Make Filter is enabled to match. A click asks the name in TfrmMakeFilter, checked
 * against currentFilters. It then hands the name and patterns to onMakeFilter with the dialog
 * disabled.
 */
#include "dialogs/FileTypesList.h"

#include "dialogs/FileTypesModel.h"
#include "dialogs/GradientBarDelegate.h"
#include "dialogs/MakeFilter.h"
#include "engine/filters/TypeFilter.h"
#include "engine/results/FileTypesScan.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

TfrmFileTypes::TfrmFileTypes(const QStringList &heading, std::vector<FileTypeRow> rows, std::int64_t folderTotal,
                             const QString &bytesTitle, QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("File Types"));
    resize(720, 480);

    lblHeading = new QLabel(heading.join(QLatin1Char('\n')), this);
    lblHeading->setTextFormat(Qt::PlainText);
    m_model = new FileTypesModel(std::move(rows), folderTotal, bytesTitle, this);
    grdTypes = new QTableView(this);
    grdTypes->setModel(m_model);
    // The delegate reads each bar's length from BarFractionRole.
    grdTypes->setItemDelegateForColumn(FileTypesModel::Bar,
                                       new GradientBarDelegate(FileTypesModel::BarFractionRole, grdTypes));
    grdTypes->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several types may be selected, so one filter can cover them together.
    grdTypes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdTypes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTypes->setWordWrap(false);
    grdTypes->verticalHeader()->hide();
    grdTypes->horizontalHeader()->setSectionResizeMode(FileTypesModel::Type, QHeaderView::Interactive);
    grdTypes->horizontalHeader()->setSectionResizeMode(FileTypesModel::Bar, QHeaderView::Stretch);
    for (int column : {FileTypesModel::Size, FileTypesModel::Bytes, FileTypesModel::Files, FileTypesModel::Share})
        grdTypes->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    grdTypes->setSortingEnabled(true);
    grdTypes->sortByColumn(FileTypesModel::Size, Qt::DescendingOrder);

    btnMakeFilter = new QPushButton(QStringLiteral("&Make Filter..."), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(btnMakeFilter, QDialogButtonBox::ActionRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(grdTypes, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnMakeFilter, &QPushButton::clicked, this, &TfrmFileTypes::btnMakeFilterClick);
    // The signal is connected before row 0 is selected, so that first selection already updates
    // the button. The direct call also covers an empty list, where no selection change ever fires.
    connect(grdTypes->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmFileTypes::noteSelection);
    if (m_model->rowCount() > 0)
        grdTypes->selectRow(0);
    noteSelection();
}

std::vector<int> TfrmFileTypes::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : grdTypes->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The model reorders its own rows when sorted, so sorted row numbers follow the grid's order
    // top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::optional<std::string> TfrmFileTypes::selectedPatterns() const
{
    std::vector<std::string> spellings;
    for (const int row : selectedRows()) {
        const FileTypeRow &type = m_model->row(row);
        // A type whose spellings are incomplete (shown with "and more") would give patterns that
        // miss some of its files, so it makes no filter.
        if (type.kind != FileTypeRow::Extension || !type.allSpellings)
            return std::nullopt;
        spellings.insert(spellings.end(), type.spellings.begin(), type.spellings.end());
    }
    return typeFilterPatterns(spellings);
}

void TfrmFileTypes::noteSelection()
{
    const bool possible = selectedPatterns().has_value();
    btnMakeFilter->setEnabled(possible);
    btnMakeFilter->setToolTip(possible ? QStringLiteral("Make a filter of the selected types and choose it")
                                       : QStringLiteral("Select types with an extension: \"(no extension)\", \"(other "
                                                        "types)\" and extensions with wildcards, \";\" or a trailing "
                                                        "blank make no exact pattern"));
}

void TfrmFileTypes::btnMakeFilterClick()
{
    // The patterns are worked out again here rather than trusting the button's state.
    const std::optional<std::string> patterns = selectedPatterns();
    if (!patterns || !onMakeFilter)
        return;
    QStringList types;
    // The selected types' names feed the proposed filter name.
    for (const int row : selectedRows())
        types << fileTypeText(m_model->row(row));
    // Without currentFilters the list is empty, so there are no existing names to avoid.
    const std::vector<std::string> entries = currentFilters ? currentFilters() : std::vector<std::string>();
    TfrmMakeFilter ask(proposedFilterName(types, entries), *patterns, entries, this);
    if (ask.exec() != QDialog::Accepted)
        return;
    // The owner measures again with the new filter, pumping events: no second action meanwhile.
    setEnabled(false);
    // The name goes on as the bytes the dialog gives for it.
    onMakeFilter(ask.nameBytes(), *patterns);
    setEnabled(true);
}
