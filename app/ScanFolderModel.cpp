/*
 * An item model over a scan read from a file. Its one top row stands for the scan's root, and
 * below it are the folders that were not excluded. Each index carries a pointer to its Node. Nodes
 * are owned by their parent through unique_ptr, m_top owns the top node, and parent() and pathOf
 * climb the parent links. childrenOf builds a node's sorted children the first time they are asked
 * for. setScan throws away the whole Node tree inside a model reset.
 */
#include "app/ScanFolderModel.h"

#include "dialogs/NameOrder.h"
#include "engine/stored/StoredTree.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QStyle>

#include <algorithm>

namespace {

// A folder the tree lists: one whose contents the scan holds.
bool shownFolder(const StoredTree &tree, StoredTree::Item item)
{
    // Files are left out, and so are folders marked as excluded in any way, since the scan does
    // not hold their contents.
    return tree[item].folder && tree[item].excluded == StoredTree::Excluded::No;
}

} // namespace

// item is the node's entry in the StoredTree; row is its place among its parent's sorted children;
// listed records that children has been built, even when it came out empty.
struct ScanFolderModel::Node {
    StoredTree::Item item;
    Node *parent;
    int row;
    bool listed = false;
    std::vector<std::unique_ptr<Node>> children;
};

ScanFolderModel::ScanFolderModel(QObject *parent)
    : QAbstractItemModel(parent), m_folderIcon(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
{
}

ScanFolderModel::~ScanFolderModel() = default;

void ScanFolderModel::setScan(std::shared_ptr<const StoredTree> scan)
{
    beginResetModel();
    m_scan = std::move(scan);
    // Replacing m_top between beginResetModel and endResetModel frees the old nodes only after
    // views have been told to drop indexes that point into them.
    m_top.reset(m_scan ? new Node{m_scan->root(), nullptr, 0} : nullptr);
    endResetModel();
}

QString ScanFolderModel::describe(const StoredTree &scan)
{
    const StoredTree::About &about = scan.about();
    QStringList made;
    if (!about.program.empty())
        made << QString::fromUtf8(about.program + (about.version.empty() ? "" : " " + about.version));
    // A zero or negative timestamp is taken as unknown and left out; with no program and no time
    // the text is just "Scan of PATH".
    if (about.timestamp > 0)
        made << QDateTime::fromSecsSinceEpoch(about.timestamp).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    const QString path = QFile::decodeName(QByteArray::fromStdString(scan.rootPath()));
    return made.isEmpty() ? QStringLiteral("Scan of %1").arg(path)
                          : QStringLiteral("Scan of %1 (%2)").arg(path, made.join(QStringLiteral(", ")));
}

ScanFolderModel::Node *ScanFolderModel::nodeOf(const QModelIndex &index) const
{
    return static_cast<Node *>(index.internalPointer());
}

const std::vector<std::unique_ptr<ScanFolderModel::Node>> &ScanFolderModel::childrenOf(Node &node) const
{
    // The children are built once per node. The method is const but works through Node pointers,
    // so it can fill in listed and children.
    if (!node.listed) {
        node.listed = true;
        const StoredTree &tree = *m_scan;
        // A file lists its folders in the order they were met; the disk's tree lists by name.
        struct Named {
            QString shown;
            QByteArrayView bytes;
            StoredTree::Item item;
        };
        std::vector<Named> folders;
        // Walks the sibling chain from firstChild through next until None.
        for (StoredTree::Item item = tree[node.item].firstChild; item != StoredTree::None; item = tree[item].next) {
            if (shownFolder(tree, item))
                folders.push_back({QFile::decodeName(QByteArray(tree.name(item))), tree.name(item), item});
        }
        std::sort(folders.begin(), folders.end(), [](const Named &a, const Named &b) {
            return compareNames(a.shown, a.bytes, b.shown, b.bytes) < 0;
        });
        for (const Named &folder : folders)
            node.children.push_back(
                std::make_unique<Node>(Node{folder.item, &node, static_cast<int>(node.children.size())}));
    }
    return node.children;
}

std::string ScanFolderModel::pathOf(const QModelIndex &index) const
{
    const Node *node = nodeOf(index);
    if (!node)
        return {};
    std::vector<const Node *> chain;
    // The top node has no parent and is not pushed, so chain holds only the folders below the
    // root, deepest first.
    for (; node->parent; node = node->parent)
        chain.push_back(node);
    std::string path = m_scan->rootPath();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path.append(path == "/" ? "" : "/").append(m_scan->name((*it)->item));
    return path;
}

QModelIndex ScanFolderModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0 || !m_top)
        return {};
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, m_top.get()) : QModelIndex();
    // Asking for an index builds the parent's children if they were not built yet.
    const auto &children = childrenOf(*nodeOf(parent));
    if (row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, 0, children[static_cast<std::size_t>(row)].get());
}

QModelIndex ScanFolderModel::parent(const QModelIndex &child) const
{
    const Node *node = nodeOf(child);
    if (!node || !node->parent)
        return {};
    // The parent's own row within its parent; the top node always has row 0.
    return createIndex(node->parent->row, 0, node->parent);
}

int ScanFolderModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_top ? 1 : 0;
    return static_cast<int>(childrenOf(*nodeOf(parent)).size());
}

int ScanFolderModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool ScanFolderModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_top != nullptr;
    const StoredTree &tree = *m_scan;
    // Checks the tree directly and stops at the first shown folder, so a view can draw expand
    // arrows without building every folder's children.
    for (StoredTree::Item item = tree[nodeOf(parent)->item].firstChild; item != StoredTree::None;
         item = tree[item].next) {
        if (shownFolder(tree, item))
            return true;
    }
    return false;
}

QVariant ScanFolderModel::data(const QModelIndex &index, int role) const
{
    const Node *node = nodeOf(index);
    if (!node)
        return {};
    if (role == Qt::DecorationRole)
        return m_folderIcon;
    if (role == Qt::DisplayRole)
        return node->parent ? QFile::decodeName(QByteArray(m_scan->name(node->item))) : describe(*m_scan);
    // Only the top row has a tooltip.
    if (role == Qt::ToolTipRole && !node->parent)
        return QStringLiteral("Read from a file: its folders are not on this computer's disk");
    return {};
}
