#pragma once

#include <algorithm>
#include <sys/types.h>
#include <vector>

namespace platform {

// A folder's identity: a bind mount shows the same folder under a second path.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId &) const = default;
};

// The folders a walk is inside: the real ancestors of the folder where it began, up to "/", then
// each folder it has entered. A folder found in it is its own ancestor and is not entered again.
// Each walk (each thread of a walk) keeps its own; it is a plain value, cheap to copy.
class FolderChain {
public:
    bool contains(FolderId id) const { return std::find(m_ids.rbegin(), m_ids.rend(), id) != m_ids.rend(); }
    void push(FolderId id) { m_ids.push_back(id); }
    void pop() { m_ids.pop_back(); }

private:
    std::vector<FolderId> m_ids;
};

} // namespace platform
