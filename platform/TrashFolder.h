#pragma once

#include "platform/Descriptor.h"

#include <string>
#include <string_view>

namespace platform {

struct OpenedFolder;

// A trash (the freedesktop.org trash standard, 1.0), open by descriptor.
struct TrashFolder {
    Descriptor files;
    Descriptor info;
    std::string path;       // where it lies, for messages
    std::size_t baseLength; // the bytes of an item's path left out of its restore information
};

// The trash for an item of the folder parent, whose path is parentPath, on parent's device: the
// home trash when it lies there, else $topdir/.Trash/$uid when .Trash is a sticky folder and not
// a link, else $topdir/.Trash-$uid. Missing folders are made, mode 700. Throws TrashRefusal
// when no trash can be had.
TrashFolder trashFor(const OpenedFolder &parent, std::string_view parentPath);

// The trash at the top of the mount that parent lies on, which may be a bind mount of a folder
// deeper in its file system: where the trash of trashFor cannot be renamed into. Throws
// TrashRefusal when no trash can be had there.
TrashFolder mountTrashFor(const OpenedFolder &parent, std::string_view parentPath);

// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that is unset, empty or not absolute;
// empty when there is no home folder.
std::string homeTrashPath();

} // namespace platform
