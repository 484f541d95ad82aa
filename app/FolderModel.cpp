#include "app/FolderModel.h"

#include "dialogs/NameOrder.h"
#include "platform/DirReader.h"
#include "platform/FolderListing.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileSystemWatcher>

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

bool nameOrder(const QString &a, const QByteArray &aBytes, const QString &b, const QByteArray &bBytes)
{
    return compareNames(a, aBytes, b, bBytes) < 0;
}

} // namespace

struct FolderModel::Entry
{
    QString name;
    QByteArray bytes;

    explicit Entry(const QByteArray &onDisk)
        : name(QFile::decodeName(onDisk)), bytes(onDisk)
    {
    }
    bool operator<(const Entry &other) const { return nameOrder(name, bytes, other.name, other.bytes); }
};

struct FolderModel::Node
{
    QString name; // shown
    QByteArray bytes; // the name on disk, which the shown name need not encode back to
    Node *parent = nullptr;
    // Sorted by nameOrder, names on disk unique, so a row is found by its name.
    std::vector<std::unique_ptr<Node>> children;
    // Listing until all of a listing's rows are in.
    enum class State { Unlisted, Listing, Listed } state = State::Unlisted;
    // A listing's names, sorted, of which those from incomingNext on may still lack their rows.
    std::vector<Entry> incoming;
    std::size_t incomingNext = 0;
    int watchCount = 0;
};

namespace {

// Where the child named entry stands or would stand among children (a node's own, sorted).
template <class Children, class Entry> auto childPlace(Children &children, const Entry &entry)
{
    return std::lower_bound(children.begin(), children.end(), entry, [](const auto &n, const Entry &key) {
        return nameOrder(n->name, n->bytes, key.name, key.bytes);
    });
}

} // namespace

// Where listing threads deliver: a thread may finish after the model is gone, and must then
// deliver nowhere.
class FolderModel::Mailbox
{
public:
    explicit Mailbox(FolderModel *receiver)
        : m_receiver(receiver)
    {
    }

    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }

    void post(const QByteArray &path, const std::vector<Entry> &names)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_receiver)
            return;
        FolderModel *receiver = m_receiver;
        // Queued, the call is dropped if the model is destroyed before the GUI thread gets to it.
        QMetaObject::invokeMethod(
            receiver, [receiver, path, names] { receiver->takeListing(path, names); }, Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    FolderModel *m_receiver;
};

FolderModel::FolderModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_unique<Node>())
    , m_mailbox(std::make_shared<Mailbox>(this))
    , m_watcher(new QFileSystemWatcher(this))
    , m_folderIcon(QFileIconProvider().icon(QAbstractFileIconProvider::Folder))
{
    auto top = std::make_unique<Node>();
    top->name = QStringLiteral("/");
    top->bytes = "/";
    top->parent = m_root.get();
    m_root->children.push_back(std::move(top));
    m_root->state = Node::State::Listed;
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderModel::relist);
}

FolderModel::~FolderModel()
{
    m_mailbox->close();
}

FolderModel::Node *FolderModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex FolderModel::indexOf(Node *node) const
{
    if (node == m_root.get())
        return {};
    auto &siblings = node->parent->children;
    const auto at = std::find_if(childPlace(siblings, Entry(node->bytes)), siblings.end(),
                                 [node](const std::unique_ptr<Node> &n) { return n.get() == node; });
    return createIndex(static_cast<int>(at - siblings.begin()), 0, node);
}

QModelIndex FolderModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    if (column != 0 || row < 0 || static_cast<std::size_t>(row) >= node->children.size())
        return {};
    return createIndex(row, column, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderModel::parent(const QModelIndex &child) const
{
    return child.isValid() ? indexOf(nodeOf(child)->parent) : QModelIndex();
}

int FolderModel::rowCount(const QModelIndex &parent) const
{
    return parent.column() > 0 ? 0 : static_cast<int>(nodeOf(parent)->children.size());
}

int FolderModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool FolderModel::hasChildren(const QModelIndex &parent) const
{
    // Until it is listed a folder may hold folders: it shows an expander, as a shell tree does.
    const Node *node = nodeOf(parent);
    return node->state != Node::State::Listed || !node->children.empty();
}

bool FolderModel::canFetchMore(const QModelIndex &parent) const
{
    return nodeOf(parent)->state == Node::State::Unlisted;
}

void FolderModel::fetchMore(const QModelIndex &parent)
{
    Node *node = nodeOf(parent);
    if (node->state == Node::State::Unlisted)
        list(node);
}

QVariant FolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return nodeOf(index)->name;
    if (role == Qt::DecorationRole)
        return m_folderIcon;
    return {};
}

Qt::ItemFlags FolderModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QByteArray FolderModel::filePath(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    QByteArrayList names;
    for (const Node *node = nodeOf(index); node->parent && node->parent != m_root.get(); node = node->parent)
        names.prepend(node->bytes);
    return '/' + names.join('/');
}

bool FolderModel::isBeingListed(const QModelIndex &index) const
{
    return nodeOf(index)->state == Node::State::Listing;
}

FolderModel::Node *FolderModel::findPath(const QByteArray &path) const
{
    Node *node = m_root->children.front().get();
    for (const QByteArray &name : path.split('/')) {
        if (name.isEmpty())
            continue;
        auto &children = node->children;
        const auto at = childPlace(children, Entry(name));
        if (at == children.end() || (*at)->bytes != name)
            return nullptr;
        node = at->get();
    }
    return node;
}

QString FolderModel::watchPath(const QModelIndex &index) const
{
    return QFile::decodeName(filePath(index));
}

QModelIndex FolderModel::pathIndex(const QByteArray &path) const
{
    Node *node = findPath(path);
    return node ? indexOf(node) : QModelIndex();
}

QModelIndex FolderModel::ensurePath(const QByteArray &path)
{
    Node *node = m_root->children.front().get();
    for (const QByteArray &name : path.split('/')) {
        if (name.isEmpty())
            continue;
        if (node->state == Node::State::Unlisted)
            list(node);
        auto &children = node->children;
        const Entry entry(name);
        const auto at = childPlace(children, entry);
        if (at == children.end() || (*at)->bytes != name) {
            const int row = static_cast<int>(at - children.begin());
            beginInsertRows(indexOf(node), row, row);
            auto child = std::make_unique<Node>();
            child->name = entry.name;
            child->bytes = entry.bytes;
            child->parent = node;
            node = children.insert(at, std::move(child))->get();
            endInsertRows();
        } else {
            node = at->get();
        }
    }
    return indexOf(node);
}

void FolderModel::list(Node *node)
{
    node->state = Node::State::Listing;
    const QByteArray path = filePath(indexOf(node));
    // A detached thread: a listing that hangs (a dead network mount) must hold up neither the
    // window nor the program's exit.
    std::thread([mailbox = m_mailbox, path] {
        std::vector<Entry> names;
        for (const std::string &name : platform::listSubfolders(path.constData()))
            names.emplace_back(QByteArray::fromStdString(name));
        std::sort(names.begin(), names.end());
        mailbox->post(path, names);
    }).detach();
}

void FolderModel::takeListing(const QByteArray &path, const std::vector<Entry> &names)
{
    Node *node = findPath(path);
    if (!node)
        return;
    const QModelIndex parent = indexOf(node);
    auto &children = node->children;

    // Rows whose folder is gone, from the last up so that the earlier rows keep their numbers.
    for (int row = static_cast<int>(children.size()) - 1; row >= 0; --row) {
        const Node &child = *children[static_cast<std::size_t>(row)];
        const Entry name(child.bytes);
        const auto found = std::lower_bound(names.begin(), names.end(), name);
        if (found != names.end() && found->bytes == child.bytes)
            continue;
        std::vector<Node *> below{children[static_cast<std::size_t>(row)].get()};
        while (!below.empty()) {
            Node *gone = below.back();
            below.pop_back();
            if (gone->watchCount > 0)
                m_watcher->removePath(watchPath(indexOf(gone)));
            for (const auto &child : gone->children)
                below.push_back(child.get());
        }
        beginRemoveRows(parent, row, row);
        children.erase(children.begin() + row);
        endRemoveRows();
    }

    node->incoming = names;
    node->incomingNext = 0;
    insertIncoming(node, path);
}

void FolderModel::insertIncoming(Node *node, const QByteArray &path)
{
    const QModelIndex parent = indexOf(node);
    auto &children = node->children;
    const std::vector<Entry> &names = node->incoming;
    std::size_t first = node->incomingNext;
    int inserted = 0;
    const auto before = [](const Entry &name, const Node &child) {
        return nameOrder(name.name, name.bytes, child.name, child.bytes);
    };

    // New folders, in runs between the rows that stay. The names before first are all rows by
    // now, so the row to go on from is where the next name belongs.
    std::size_t kept = first < names.size() ? static_cast<std::size_t>(childPlace(children, names[first]) - children.begin())
                                            : children.size();
    while (first < names.size() && inserted < ListingBatchRows) {
        if (kept < children.size() && !before(names[first], *children[kept])) {
            // A row that stays, or one that ensurePath() made between two batches.
            if (children[kept]->bytes == names[first].bytes)
                ++first;
            ++kept;
            continue;
        }
        std::size_t end = first;
        while (end < names.size() && end - first < static_cast<std::size_t>(ListingBatchRows - inserted)
               && (kept == children.size() || before(names[end], *children[kept])))
            ++end;
        const int row = static_cast<int>(kept);
        beginInsertRows(parent, row, row + static_cast<int>(end - first) - 1);
        std::vector<std::unique_ptr<Node>> run;
        run.reserve(static_cast<std::size_t>(end - first));
        for (std::size_t i = first; i < end; ++i) {
            auto child = std::make_unique<Node>();
            child->name = names[i].name;
            child->bytes = names[i].bytes;
            child->parent = node;
            run.push_back(std::move(child));
        }
        children.insert(children.begin() + row, std::make_move_iterator(run.begin()),
                        std::make_move_iterator(run.end()));
        endInsertRows();
        inserted += static_cast<int>(run.size());
        kept += run.size();
        first = end;
    }
    if (first < names.size()) {
        // The rest once the view has shown these: a folder of many subfolders inserted at once
        // would hold the window still.
        node->incomingNext = first;
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                Node *pending = findPath(path);
                if (pending && !pending->incoming.empty())
                    insertIncoming(pending, path);
            },
            Qt::QueuedConnection);
        return;
    }
    node->incoming.clear();
    node->incomingNext = 0;

    const bool wasListed = node->state == Node::State::Listed;
    node->state = Node::State::Listed;
    if (!wasListed && children.empty()) {
        // The expander of a folder with no subfolders goes.
        emit dataChanged(parent, parent);
    }
    emit folderListed(path);
    if (m_relistAfter.remove(path))
        list(node);
}

void FolderModel::relist(const QString &watched)
{
    const QByteArray path = QFile::encodeName(watched);
    Node *node = findPath(path);
    if (!node)
        return;
    if (node->state == Node::State::Listing)
        m_relistAfter.insert(path);
    else
        list(node);
}

void FolderModel::watch(const QModelIndex &index)
{
    Node *node = nodeOf(index);
    if (node == m_root.get() || node->watchCount++ > 0)
        return;
    const QString path = watchPath(index);
    // Qt only warns on stderr when the system has no watch left: the user hears of it once. A
    // folder that is gone, or whose name Qt cannot hand on, needs no watch.
    if (!m_watcher->addPath(path) && !m_followingStopped && platform::isExistingFolder(QFile::encodeName(path).constData())) {
        m_followingStopped = true;
        emit followingStopped();
    }
}

void FolderModel::unwatch(const QModelIndex &index)
{
    Node *node = nodeOf(index);
    if (node != m_root.get() && node->watchCount > 0 && --node->watchCount == 0)
        m_watcher->removePath(watchPath(index));
}
