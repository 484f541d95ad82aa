#include "app/FolderTree.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTimer>

FolderTree::FolderTree(QWidget *parent)
    : QTreeView(parent), m_model(new QFileSystemModel(this))
{
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    m_model->setReadOnly(true);
    m_model->setRootPath(QStringLiteral("/"));
    setModel(m_model);
    for (int column = 1; column < m_model->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setRootIsDecorated(false);
    setIndentation(19);
    setFrameShape(QFrame::NoFrame);
    expand(m_model->index(QStringLiteral("/")));
    setCurrentIndex(m_model->index(QStringLiteral("/")));
    // The model lists folders in the background: until the chosen folder's own rows are listed
    // the view may be too short to bring it to the top.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString &folder) {
        if (m_pendingTop.isEmpty())
            return;
        scrollTo(m_model->index(m_pendingTop), QAbstractItemView::PositionAtTop);
        if (folder == m_pendingTop)
            m_pendingTop.clear();
    });
}

std::string FolderTree::SelectedPath() const
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return {};
    return QFile::encodeName(m_model->filePath(index)).toStdString();
}

void FolderTree::NavigateTo(const std::string &path)
{
    const QString folder = QFile::decodeName(QByteArray::fromStdString(path));
    const QModelIndex index = m_model->index(folder);
    if (!index.isValid())
        return;
    // Rows still being listed: try again when they are, but not for long, so that a later
    // listing cannot move the view away from where the user scrolled it.
    m_pendingTop = folder;
    QTimer::singleShot(3000, this, [this, folder] {
        if (m_pendingTop == folder)
            m_pendingTop.clear();
    });
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtTop);
}

void FolderTree::ExpandSelected()
{
    if (currentIndex().isValid())
        expand(currentIndex());
}
