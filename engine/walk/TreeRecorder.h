#pragma once

#include "platform/DirReader.h"

#include <string_view>
#include <sys/types.h>

// Told of everything a walk meets, for a copy of the tree such as an export: each folder with its
// own status, each file with its status, each subfolder the measuring options leave out. A
// recording walk runs on one thread, depth first, so what it tells nests: a folder's listing
// begins, its files and left-out subfolders come, its listing ends; then each subfolder is either
// told the same way or told as notEntered, and the folder is done. A file found in place of a
// subfolder while the folder's subfolders are entered comes between those. A top of the walk
// that is not walked is told as a file or as notEntered.
class TreeRecorder {
public:
    virtual ~TreeRecorder() = default;
    // The folder named name (a walk's top: its path) was opened as dir and is about to be listed.
    virtual void listing(std::string_view name, const platform::DirReader &dir) = 0;
    // A file of the folder; error is why its status could not be read, 0 when it was.
    virtual void file(const char *name, const platform::FileStat &status, int error) = 0;
    // A subfolder the measuring options leave unopened: why is MeasurePolicy::leftOut's answer;
    // device is the subfolder's when that answer needed it, else 0.
    virtual void leftOut(const char *name, const char *why, dev_t device) = 0;
    // The folder's listing is over; dir.error() says why it ended early, 0 when it did not.
    virtual void listed(const platform::DirReader &dir) = 0;
    // A subfolder that was not entered: it did not open (dir says why), or it is its own ancestor.
    virtual void notEntered(const char *name, const platform::DirReader &dir) = 0;
    // The folder listed last and not yet done is done; whole is false when the walk stopped in it.
    virtual void folderDone(bool whole) = 0;
};
