#pragma once

#include "platform/MeasuredItem.h"
#include "platform/TrashRefusal.h"

#include <string>

namespace platform {

// Where an item went.
struct TrashedItem {
    std::string file; // in the trash's files/
    std::string info; // its .trashinfo
};

// Moves item to the trash (the freedesktop.org trash standard, 1.0) by a rename from its folder,
// opened one name at a time without following links, when the folder and the item are still
// those measured. Its .trashinfo is written whole and synced before the rename; the item is never
// copied. Throws TrashRefusal with the reason when anything stands in the way; then nothing has
// moved and no trace is left in the trash.
TrashedItem moveToTrash(const MeasuredItem &item);

} // namespace platform
