#pragma once

#include <QTreeView>

#include <string>

class FolderModel;

// The folder tree: the file system from "/", folders only, hidden ones included. Folders are
// listed in the background, and expanded ones follow changes on disk. Nodes are never renamed
// in place.
class FolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTree(QWidget *parent = nullptr);

    FolderModel *folderModel() const { return m_model; }

    // The path of the selected folder as bytes; empty when nothing is selected.
    std::string selectedPath() const;
    // Selects path's node, expanding the nodes along it, and scrolls it to the top.
    void navigateTo(const std::string &path);
    // Expands the selected node by one level.
    void expandSelected();

private:
    FolderModel *m_model;
    QString m_pendingTop; // the folder to scroll to the top once its parent's rows are loaded
};
