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

std::shared_ptr<const StoredTree> StoredTreeBuilder::finish()
{
    StoredTree &tree = *m_tree;
    tree.m_items.shrink_to_fit();
    tree.m_names.shrink_to_fit();
    for (StoredTree::Item folder = 0; folder < tree.m_items.size(); ++folder) {
        if (!tree.m_items[folder].folder)
            continue;
        for (StoredTree::Item child = tree.m_items[folder].firstChild; child != StoredTree::None;
             child = tree.m_items[child].next) {
            // The first of two folders of one name is the one a path finds.
            if (tree.m_items[child].folder)
                tree.m_subfolders.try_emplace({folder, tree.name(child)}, child);
        }
    }
    tree.m_serial = nextSerial.fetch_add(1);
    return std::shared_ptr<const StoredTree>(m_tree.release());
}
