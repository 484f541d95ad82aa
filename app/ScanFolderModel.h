#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QIcon>

#include <memory>
#include <string>
#include <vector>

class StoredTree;

// The folders of a scan read from a file, under one row that says what the scan is (the
// scanned path, the program that made it and when). Rows are made as they are first asked for,
// each folder's subfolders in the order of their names, as the disk's tree lists them.
class ScanFolderModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ScanFolderModel(QObject *parent = nullptr);
    ~ScanFolderModel() override;

    // Shows scan in place of the one shown; null shows none.
    void setScan(std::shared_ptr<const StoredTree> scan);
    // The text of the scan's own row.
    static QString describe(const StoredTree &scan);

    // The folder's path in the scan, as bytes.
    std::string pathOf(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    // The subfolders of node, made the first time they are asked for.
    const std::vector<std::unique_ptr<Node>> &childrenOf(Node &node) const;

    std::shared_ptr<const StoredTree> m_scan;
    std::unique_ptr<Node> m_top;
    QIcon m_folderIcon;
};
