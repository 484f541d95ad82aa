#include "engine/stored/StoredTreeBuilder.h"

#include <atomic>
#include <stdexcept>

namespace {
std::atomic<std::uint64_t> nextSerial{1};
}

StoredTreeBuilder::StoredTreeBuilder() : m_tree(std::make_unique<StoredTree>()) {}

std::uint16_t StoredTreeBuilder::deviceIndex(std::uint64_t device)
{
    std::vector<std::uint64_t> &devices = m_tree->m_devices;
    // Scans cross few devices; the last one is nearly always the one asked for.
    for (std::size_t i = devices.size(); i-- > 0;) {
        if (devices[i] == device)
            return static_cast<std::uint16_t>(i);
    }
    if (devices.size() > UINT16_MAX)
        throw std::length_error("more than 65,536 devices");
    devices.push_back(device);
    return static_cast<std::uint16_t>(devices.size() - 1);
}

void StoredTreeBuilder::add(std::string_view name, bool opens)
{
    StoredTree &tree = *m_tree;
    if (tree.m_items.size() >= StoredTree::None || tree.m_names.size() + name.size() + 1 > UINT32_MAX)
        throw std::length_error("more items or longer names than this program holds");
    const auto item = static_cast<StoredTree::Item>(tree.m_items.size());
    // An item without a device lies on its folder's.
    const std::uint64_t inherited = m_open.empty() ? 0 : tree.m_devices[tree.m_items[m_open.back().folder].device];
    record.device = deviceIndex(deviceGiven ? device : inherited);
    tree.m_hasDevices = tree.m_hasDevices || deviceGiven;
    record.name = static_cast<std::uint32_t>(tree.m_names.size());
    tree.m_names.insert(tree.m_names.end(), name.begin(), name.end());
    tree.m_names.push_back('\0');
    tree.m_items.push_back(record);
    if (m_open.empty()) {
        tree.m_rootPath = name;
    } else {
        Open &parent = m_open.back();
        if (parent.last == StoredTree::None)
            tree.m_items[parent.folder].firstChild = item;
        else
            tree.m_items[parent.last].next = item;
        parent.last = item;
    }
    if (opens)
        m_open.push_back({item});
    record = {};
    deviceGiven = false;
    device = 0;
}

void StoredTreeBuilder::endFolder()
{
    m_open.pop_back();
}

// A folder whose name an earlier subfolder of the same folder has becomes part of that one: its
// items join the earlier one's and it leaves the tree. On a disk two items cannot share a name in
// one folder, but an export can list them (gdu writes every byte that is not UTF-8 as U+FFFD, so
// "x\xff" and "x\xfe" both come as "x\ufffd"); a path names one folder, so that one holds all
// their items and each is counted once.
void StoredTreeBuilder::merge(StoredTree::Item into, StoredTree::Item from)
{
    std::vector<StoredTree::Record> &items = m_tree->m_items;
    StoredTree::Record &kept = items[into];
    StoredTree::Record &left = items[from];
    if (left.firstChild != StoredTree::None) {
        StoredTree::Item last = left.firstChild;
        while (items[last].next != StoredTree::None)
            last = items[last].next;
        items[last].next = kept.firstChild;
        kept.firstChild = left.firstChild;
        left.firstChild = StoredTree::None;
    }
    kept.readError = kept.readError || left.readError;
    // Left out only when each was: the other's items are there to count, on its device.
    if (left.excluded == StoredTree::Excluded::No && kept.excluded != StoredTree::Excluded::No) {
        kept.excluded = StoredTree::Excluded::No;
        kept.device = left.device;
    }
}

std::shared_ptr<const StoredTree> StoredTreeBuilder::finish()
{
    StoredTree &tree = *m_tree;
    tree.m_items.shrink_to_fit();
    tree.m_names.shrink_to_fit();
    // In the order of the export a folder comes before its items, so the items merged into a
    // folder are looked at with the folder's own.
    for (StoredTree::Item folder = 0; folder < tree.m_items.size(); ++folder) {
        if (!tree.m_items[folder].folder)
            continue;
        StoredTree::Item before = StoredTree::None;
        for (StoredTree::Item child = tree.m_items[folder].firstChild; child != StoredTree::None;
             child = tree.m_items[child].next) {
            if (!tree.m_items[child].folder) {
                before = child;
                continue;
            }
            const auto [first, added] = tree.m_subfolders.try_emplace({folder, tree.name(child)}, child);
            if (added) {
                before = child;
                continue;
            }
            merge(first->second, child);
            // before is a folder or file, never None here: the first of the name came earlier.
            tree.m_items[before].next = tree.m_items[child].next;
        }
    }
    tree.m_serial = nextSerial.fetch_add(1);
    return std::shared_ptr<const StoredTree>(m_tree.release());
}
