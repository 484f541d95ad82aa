/*
 * Turns a StoredTree's records into what a live walk would have read from disk: a file's status, a
 * folder's identity and why a folder was left out.
 */
#include "engine/stored/StoredItem.h"

platform::FileStat storedStat(const StoredTree &tree, StoredTree::Item file)
{
    const StoredTree::Record &record = tree[file];
    platform::FileStat stat;
    stat.size = record.apparent;
    // Blocks are 512-byte units, rounded up: a disk size of 1000 gives 1 + 1 = 2 blocks.
    stat.blocks = record.disk / 512 + (record.disk % 512 != 0);
    stat.links = record.links;
    stat.id = {static_cast<dev_t>(tree.device(file)), static_cast<ino_t>(record.inode)};
    return stat;
}

platform::FolderId storedId(const StoredTree &tree, StoredTree::Item folder)
{
    // Exports leave a folder's inode out; its place in the scan is as unique.
    const std::uint64_t inode = tree[folder].inode ? tree[folder].inode : folder + 1;
    // Adding 1 keeps item 0, the root, from getting an inode of 0.
    return {static_cast<dev_t>(tree.device(folder)), static_cast<ino_t>(inode)};
}

const char *storedLeftOut(const StoredTree &tree, StoredTree::Item folder)
{
    switch (tree[folder].excluded) {
    case StoredTree::Excluded::Pattern: return "skipped";
    case StoredTree::Excluded::OtherFileSystem: return "other file system";
    default: return nullptr;
    }
}
