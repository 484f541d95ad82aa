#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QSet>
#include <QByteArray>

#include <memory>
#include <vector>

class QFileSystemWatcher;

// The folders of the file system from "/" as a tree, listed on demand off the GUI thread. Only
// folders are listed, and only by reading their directory: the GUI thread never touches the
// disk, and no file is ever opened, so a slow or blocking entry cannot hold the window. Every
// row shows one folder icon. Folders that watch() was called for follow changes on disk.
class FolderModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // A listing's new rows are inserted this many at a time, one batch per pass of the event
    // loop, so that the view lays out and paints in between.
    static constexpr int ListingBatchRows = 2000;

    explicit FolderModel(QObject *parent = nullptr);
    ~FolderModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The folder's path as bytes, built from the names on disk, not from the names shown.
    QByteArray filePath(const QModelIndex &index) const;

    // Whether a listing of the folder is on its way.
    bool isBeingListed(const QModelIndex &index) const;

    // The row of an absolute path, made at once along with the rows above it, even where their
    // folders are still being listed; a listing that finds no such folder takes the row away.
    QModelIndex ensurePath(const QByteArray &path);

    // The row of an absolute path as listed so far; invalid when there is none.
    QModelIndex pathIndex(const QByteArray &path) const;

    // Follows changes of the folder on disk until unwatch(); both nest.
    void watch(const QModelIndex &index);
    void unwatch(const QModelIndex &index);

signals:
    // The folder's rows now match its listing; all its rows are in.
    void folderListed(const QByteArray &path);
    // A folder shown could not be watched: from now on the tree may miss changes. Raised once.
    void followingStopped();

private:
    struct Node;
    // A name as listed: as shown, and as on disk.
    struct Entry;
    class Mailbox;

    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(Node *node) const;
    Node *findPath(const QByteArray &path) const;
    // The path the watcher is given; Qt takes paths as text.
    QString watchPath(const QModelIndex &index) const;
    void list(Node *node);
    void takeListing(const QByteArray &path, const std::vector<Entry> &names);
    // Inserts the next batch of node's incoming names, and the rest later.
    void insertIncoming(Node *node, const QByteArray &path);
    void relist(const QString &watched);

    std::unique_ptr<Node> m_root;
    std::shared_ptr<Mailbox> m_mailbox;
    QFileSystemWatcher *m_watcher;
    QIcon m_folderIcon;
    // Folders listed once more as soon as their listing in flight has arrived.
    QSet<QByteArray> m_relistAfter;
    bool m_followingStopped = false;
};
