#pragma once

#include "engine/stored/StoredTree.h"

#include <memory>
#include <string_view>
#include <vector>

// Puts a StoredTree together item by item, in the order an export lists them: a folder's items
// follow it until it ends.
class StoredTreeBuilder {
public:
    StoredTreeBuilder();

    // The fields of the item being read; add() takes them and clears them for the next.
    StoredTree::Record record;
    bool deviceGiven = false;
    std::uint64_t device = 0;

    // Adds the item with record's fields and the name given; a folder with a list of its own
    // (opens) becomes the folder its later items go into, until endFolder(). The first item is
    // the scanned folder, whose name is its path.
    void add(std::string_view name, bool opens);
    void endFolder();
    std::size_t depth() const { return m_open.size(); }
    StoredTree::About &about() { return m_tree->m_about; }
    // The tree, once every folder has ended.
    std::shared_ptr<const StoredTree> finish();

private:
    struct Open {
        StoredTree::Item folder;
        StoredTree::Item last = StoredTree::None;
    };
    std::uint16_t deviceIndex(std::uint64_t device);
    void merge(StoredTree::Item into, StoredTree::Item from);

    std::unique_ptr<StoredTree> m_tree;
    std::vector<Open> m_open;
};
