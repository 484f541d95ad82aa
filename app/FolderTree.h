#pragma once

#include <QTreeView>

#include <string>

class QFileSystemModel;

// The folder tree: the file system from "/", folders only, hidden ones included, following
// changes on disk by itself. Nodes are never renamed in place.
class FolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTree(QWidget *parent = nullptr);

    // The path of the selected folder as bytes; empty when nothing is selected.
    std::string SelectedPath() const;
    // Selects path's node, expanding the nodes along it, and scrolls it to the top.
    void NavigateTo(const std::string &path);
    // Expands the selected node by one level.
    void ExpandSelected();

private:
    QFileSystemModel *m_model;
    QString m_pendingTop; // the folder to scroll to the top once its parent's rows are loaded
};
