#pragma once

#include <QByteArray>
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

signals:
    // Return or Enter on the selected folder: the keys' double click.
    void folderChosen();
    // A right click on a folder, which selects it first, or the menu key or Shift+F10 on the
    // selected one: its menu is wanted at globalPos.
    void folderMenuRequested(const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Brings the folder navigated to back to the top until no listing is on its way along its
    // path (its own included): rows listed above it would push it down, and until its own rows
    // are in the view may be too short to bring it up.
    void keepPendingOnTop();
    // Asks for the selected folder's menu beside its row.
    void requestMenuForSelected();

    FolderModel *m_model;
    QByteArray m_pendingTop; // the folder kept at the top; empty once the user scrolls
};
