#include "app/FolderTree.h"

#include "app/FolderModel.h"

#include <QFile>
#include <QHeaderView>
#include <QTimer>

FolderTree::FolderTree(QWidget *parent)
    : QTreeView(parent), m_model(new FolderModel(this))
{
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
    // Folders are listed in the background: until the chosen folder's own rows are listed the
    // view may be too short to bring it to the top, and rows listed above it push it down.
    connect(m_model, &FolderModel::folderListed, this, [this](const QString &folder) {
        if (m_pendingTop.isEmpty())
            return;
        scrollTo(m_model->pathIndex(m_pendingTop), QAbstractItemView::PositionAtTop);
        if (folder == m_pendingTop)
            m_pendingTop.clear();
    });
}

std::string FolderTree::selectedPath() const
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return {};
    return QFile::encodeName(m_model->filePath(index)).toStdString();
}

void FolderTree::navigateTo(const std::string &path)
{
    const QString folder = QFile::decodeName(QByteArray::fromStdString(path));
    const QModelIndex index = m_model->ensurePath(folder);
    // Rows still being listed: try again when they are, but not for long, so that a later
    // listing cannot move the view away from where the user scrolled it.
    m_pendingTop = m_model->filePath(index);
    QTimer::singleShot(3000, this, [this, folder = m_pendingTop] {
        if (m_pendingTop == folder)
            m_pendingTop.clear();
    });
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtTop);
}

void FolderTree::expandSelected()
{
    if (currentIndex().isValid())
        expand(currentIndex());
}
