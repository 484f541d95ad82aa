#pragma once

#include "platform/FolderChain.h"
#include "platform/OpenFolder.h"

#include <string>

namespace platform {

// An item as it was measured: its absolute path and the identities of the folder that held it
// and of the item itself.
struct MeasuredItem {
    std::string path;
    FolderId folder;
    FolderId item;
};

// The item reached again: the folder that holds it, opened one name at a time without following
// links, and its name there.
struct ReachedItem {
    OpenedFolder parent;
    std::string folderPath; // the parent's path, "/" for the root
    std::string name;
};

// The identities of what path names now, its folder opened as reachMeasured opens it; throws
// TrashRefusal when it cannot be reached that way.
MeasuredItem measuredNow(const std::string &path);

// The folder and the item, when they are still those measured; throws TrashRefusal ("it
// changed since it was measured") when not, or when they cannot be reached without a link.
ReachedItem reachMeasured(const MeasuredItem &item);

} // namespace platform
