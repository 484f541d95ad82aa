#pragma once

#include "platform/Descriptor.h"
#include "platform/FolderChain.h"

#include <string>
#include <string_view>

namespace platform {

// A folder opened from "/" one name at a time, never through a symbolic link: a link swapped
// into any part of the path makes the open fail instead of leading elsewhere.
struct OpenedFolder {
    Descriptor folder; // an O_PATH descriptor: enough to look into the folder and rename in it
    FolderId id;
    // The highest folder of the path on the folder's own device, where that file system is
    // mounted, and the length of its path ("/" counts 1).
    Descriptor top;
    std::size_t topLength = 0;
    int error = 0;          // errno value when the open failed; ELOOP for a link in the path
    std::string failedAt;   // the path up to the name that could not be opened
};

// Opens the absolute path; "." and empty names are passed over. Fails with EINVAL for a
// relative path or one with "..".
OpenedFolder openFolderNoFollow(std::string_view path);

} // namespace platform
