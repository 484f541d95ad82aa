#include "app/FolderTree.h"

#include "app/FolderModel.h"
#include "controls/MenuKey.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

FolderTree::FolderTree(QWidget *parent)
    : QTreeView(parent), m_model(new FolderModel(this))
{
    // Before the view's own handling, which would move the selection to a sibling: a folder
    // removed from disk, or one above it, leaves the selection on the folder above.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &parent, int first, int last) {
        for (QModelIndex at = currentIndex(); at.isValid(); at = at.parent()) {
            if (at.parent() == parent && at.row() >= first && at.row() <= last) {
                setCurrentIndex(parent);
                return;
            }
        }
    });
    setModel(m_model);
    header()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setRootIsDecorated(false);
    setIndentation(19);
    setFrameShape(QFrame::NoFrame);
    // A folder of many subfolders is many rows; with one row height the view need not measure
    // each of them.
    setUniformRowHeights(true);
    connect(this, &QTreeView::expanded, m_model, &FolderModel::watch);
    connect(this, &QTreeView::collapsed, m_model, &FolderModel::unwatch);
    const QModelIndex top = m_model->index(0, 0);
    expand(top);
    setCurrentIndex(top);
    connect(m_model, &FolderModel::folderListed, this, &FolderTree::keepPendingOnTop);
    // Where the user scrolls to, the view stays.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_pendingTop.clear(); });
}

std::string FolderTree::selectedPath() const
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return {};
    return m_model->filePath(index).toStdString();
}

void FolderTree::navigateTo(const std::string &path)
{
    const QModelIndex index = m_model->ensurePath(QByteArray::fromStdString(path));
    m_pendingTop = m_model->filePath(index);
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    setCurrentIndex(index);
    keepPendingOnTop();
}

void FolderTree::keepPendingOnTop()
{
    if (m_pendingTop.isEmpty())
        return;
    const QModelIndex index = m_model->pathIndex(m_pendingTop);
    scrollTo(index, QAbstractItemView::PositionAtTop);
    for (QModelIndex along = index; along.isValid(); along = along.parent()) {
        if (m_model->isBeingListed(along))
            return;
    }
    m_pendingTop.clear();
}

void FolderTree::expandSelected()
{
    if (currentIndex().isValid())
        expand(currentIndex());
}

void FolderTree::requestMenuForSelected()
{
    if (!currentIndex().isValid())
        return;
    scrollTo(currentIndex());
    const QRect row = visualRect(currentIndex());
    emit folderMenuRequested(viewport()->mapToGlobal(QPoint(row.left() + 10, row.center().y())));
}

void FolderTree::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Mouse) {
        requestMenuForSelected();
        return;
    }
    // A right click comes from the viewport, in its coordinates.
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    // The menu acts on the folder it was opened on, and the selection shows which one that is.
    setCurrentIndex(index);
    emit folderMenuRequested(event->globalPos());
}

void FolderTree::keyPressEvent(QKeyEvent *event)
{
    m_pendingTop.clear();
    if (isMenuKey(*event)) {
        requestMenuForSelected();
        return;
    }
    const bool choose = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (choose && currentIndex().isValid() && state() != EditingState) {
        emit folderChosen();
        return;
    }
    QTreeView::keyPressEvent(event);
}
