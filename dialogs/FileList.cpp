/*
 * Shows a folder's files through a FileListModel, with a heading, a sortable table and a per-row
 * menu. The heading comes from m_heading, fed the model's row count and folder total; it is built
 * once here and again after each removal. Activating a row opens its file. Right click, the menu
 * key and Shift+F10 all lead to grdFilesContextPopup, and the delete keys lead to deleteRow. Trash
 * and delete both run through actOnRow, which asks first, then drops the row and only after that
 * calls onTrashed. offDisk turns off every action that would touch the disk.
 */
#include "dialogs/FileList.h"

#include "dialogs/FileListModel.h"
#include "dialogs/PathActions.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

TfrmFileList::TfrmFileList(const QString &caption, ListHeading heading, const std::string &folder,
                           std::vector<FileRow> rows, std::int64_t folderTotal, const QString &bytesTitle,
                           QWidget *parent)
    : QDialog(parent), m_heading(std::move(heading)), m_folder(folder.ends_with('/') ? folder : folder + '/')
{
    // Qt deletes the dialog when it closes, so no owner may keep using the pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    resize(720, 480);

    m_model = new FileListModel(std::move(rows), folderTotal, bytesTitle, this);
    lblHeading = new QLabel(m_heading(m_model->rowCount(), folderTotal).join(QLatin1Char('\n')), this);
    lblHeading->setTextFormat(Qt::PlainText);
    grdFiles = new QTableView(this);
    grdFiles->setModel(m_model);
    grdFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFiles->setWordWrap(false);
    grdFiles->verticalHeader()->hide();
    grdFiles->horizontalHeader()->setSectionResizeMode(FileListModel::Name, QHeaderView::Stretch);
    for (int column : {FileListModel::Size, FileListModel::Bytes, FileListModel::Share})
        grdFiles->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    grdFiles->setSortingEnabled(true);
    // The model's sort runs here, so rows start largest first whatever order the caller passed.
    grdFiles->sortByColumn(FileListModel::Size, Qt::DescendingOrder);
    grdFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    // A current row from the start gives Shift+F10 and the delete keys something to act on.
    if (m_model->rowCount() > 0)
        grdFiles->setCurrentIndex(m_model->index(0, FileListModel::Name));
    pmnuRow = new QMenu(this);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(grdFiles, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(grdFiles, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (!offDisk)
            openPath(pathOf(index.row()));
    });
    connect(grdFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A click outside any row falls back to the current row; with neither, no menu is shown.
        const QModelIndex at = grdFiles->indexAt(pos);
        const QModelIndex row = at.isValid() ? at : grdFiles->currentIndex();
        if (row.isValid())
            grdFilesContextPopup(row.row(), grdFiles->viewport()->mapToGlobal(pos));
    });
    // The menu key comes as a context menu request; Shift+F10 does not.
    auto *shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), grdFiles, nullptr, nullptr, Qt::WidgetShortcut);
    connect(shiftF10, &QShortcut::activated, this, [this] {
        const QModelIndex row = grdFiles->currentIndex();
        if (row.isValid())
            grdFilesContextPopup(row.row(), grdFiles->viewport()->mapToGlobal(grdFiles->visualRect(row).center()));
    });
    // The delete keys always mean permanent deletion, never the trash, and they do nothing off
    // disk.
    auto *remove = new QShortcut(deleteKeys(), grdFiles, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] {
        const QModelIndex row = grdFiles->currentIndex();
        if (row.isValid() && !offDisk)
            deleteRow(row.row());
    });
}

std::string TfrmFileList::pathOf(int row) const
{
    return m_folder + m_model->row(row).path;
}

void TfrmFileList::grdFilesContextPopup(int row, const QPoint &globalPos)
{
    const std::string path = pathOf(row);
    // One menu is reused for every popup, so the previous row's actions are cleared first.
    pmnuRow->clear();
    QAction *open = pmnuRow->addAction(QStringLiteral("Open"), this, [path] { openPath(path); });
    QAction *reveal = pmnuRow->addAction(QStringLiteral("Open in File Manager"), this,
                                         [path] { openContainingFolder(path); });
    // Copy Path is left out of the loop below because it never touches the disk, so it stays
    // enabled off disk.
    pmnuRow->addAction(QStringLiteral("Copy Path"), this, [path] { copyPath(path); });
    QAction *trash = pmnuRow->addAction(QStringLiteral("Move to Trash..."), this, [this, row] { trashRow(row); });
    QAction *remove = withDeleteKeys(
        pmnuRow->addAction(QStringLiteral("Delete Permanently..."), this, [this, row] { deleteRow(row); }));
    for (QAction *action : {open, reveal, trash, remove}) {
        action->setEnabled(!offDisk);
        if (offDisk)
            action->setToolTip(QStringLiteral("This scan was read from a file: its files are not on this computer's disk"));
    }
    // Tooltips are shown only off disk, where they explain why the actions are greyed.
    pmnuRow->setToolTipsVisible(offDisk);
    pmnuRow->popup(globalPos);
}

void TfrmFileList::trashRow(int row)
{
    actOnRow(row, true);
}

void TfrmFileList::deleteRow(int row)
{
    actOnRow(row, false);
}

void TfrmFileList::actOnRow(int row, bool trash)
{
    const std::string path = pathOf(row);
    // The row's byte count and ids go to the confirmation together with the full path.
    const FileRow &file = m_model->row(row);
    const TrashItem item{path, false, file.bytes, QString(), file.ids};
    // A refused or failed confirmation leaves the row, the total and the heading as they were.
    if (!(trash ? confirmAndMoveToTrash(this, item) : confirmAndDelete(this, item)))
        return;
    m_model->removeFileRow(row);
    // removeFileRow has just lowered the folder total, so the heading is rebuilt from the new
    // count and total.
    lblHeading->setText(m_heading(m_model->rowCount(), m_model->folderTotal()).join(QLatin1Char('\n')));
    // Without a callback, removing the row is all that happens.
    if (!onTrashed)
        return;
    // The list's owner measures again now, pumping events: no second action may start meanwhile.
    setEnabled(false);
    onTrashed(path);
    setEnabled(true);
}
