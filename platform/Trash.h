#pragma once

#include "platform/FolderChain.h"
#include "platform/TrashRefusal.h"

#include <string>

namespace platform {

// An item as it was measured: its absolute path and the identities of the folder that held it
// and of the item itself.
struct MeasuredItem {
    std::string path;
    FolderId folder;
    FolderId item;
};

// Where an item went.
struct TrashedItem {
    std::string file; // in the trash's files/
    std::string info; // its .trashinfo
};

// The identities of what path names now, its folder opened as moveToTrash opens it; throws
// TrashRefusal when it cannot be reached that way.
MeasuredItem measuredNow(const std::string &path);

// Moves item to the trash (the freedesktop.org trash standard, 1.0) by a rename from its folder,
// opened one name at a time without following links, when the folder and the item are still
// those measured. Its .trashinfo is written whole and synced before the rename; the item is never
// copied. Throws TrashRefusal with the reason when anything stands in the way; then nothing has
// moved and no trace is left in the trash.
TrashedItem moveToTrash(const MeasuredItem &item);

} // namespace platform
