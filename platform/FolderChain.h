#pragma once

#include <functional>
#include <unordered_set>
#include <sys/types.h>
#include <vector>

namespace platform {

// A folder's identity: a bind mount shows the same folder under a second path.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId &) const = default;
};

struct FolderIdHash {
    std::size_t operator()(FolderId id) const
    {
        return std::hash<ino_t>()(id.inode) ^ (std::hash<dev_t>()(id.device) * 0x9e3779b97f4a7c15ULL);
    }
};

// Which item was measured and which folder held it: what an action on it must find again.
struct ItemIds {
    FolderId folder;
    FolderId item;
};

// The folders a walk is inside: the real ancestors of the folder where it began, up to "/", then
// each folder it has entered. A folder found in it is its own ancestor and is not entered again.
// Each walk (each thread of a walk) keeps its own; it is a plain value.
// Hashed, so that the test per folder takes constant time however deep the walk goes.
class FolderChain {
public:
    bool contains(FolderId id) const { return m_members.contains(id); }
    void push(FolderId id)
    {
        m_ids.push_back(id);
        m_members.insert(id);
    }
    void pop()
    {
        m_members.erase(m_ids.back());
        m_ids.pop_back();
    }

private:
    std::vector<FolderId> m_ids;
    std::unordered_set<FolderId, FolderIdHash> m_members;
};

} // namespace platform
