#pragma once

#include "platform/MeasuredItem.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// What a removal took away.
struct Removed {
    std::uint64_t files = 0; // anything but folders: files, links, pipes...
    std::uint64_t folders = 0;
};

// A removal that stopped part way: what was removed by then, where it stopped and why. Whatever
// was not removed is where it was.
class RemovalStopped : public std::runtime_error {
public:
    RemovalStopped(Removed removed, std::string at, const std::string &reason)
        : std::runtime_error(reason), removed(removed), at(std::move(at))
    {
    }
    Removed removed;
    std::string at; // the path that could not be removed
};

// Removes item for good, and everything beneath it when it is a folder, when the folder holding
// it and the item are still those measured. It goes by descriptor from the folder opened, name
// by name, never following a link (a link is removed as itself, its target left alone) and
// never entering another file system or a mount point: it stops there. Depth costs heap memory,
// not call stack, and a bounded number of descriptors. Throws TrashRefusal when nothing was
// removed because the item changed or cannot be reached, RemovalStopped at the first failure
// once something has been.
Removed removeMeasured(const MeasuredItem &item);

} // namespace platform
