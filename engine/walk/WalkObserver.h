#pragma once

#include <cstddef>
#include <string>

// The one channel from a walk to whoever asked for it, called on the asking thread only. A user
// interface pumps its events in pump(), which is also where its Cancel reaches the engine
// (SizeEngine::requestCancel); the engine's filesSeen() and bytesSeen() may be read there too.
class WalkObserver {
public:
    virtual ~WalkObserver() = default;
    // Often: before each directory entry when the asking thread walks itself, every few
    // milliseconds while it waits for the walk's threads.
    virtual void pump();
    // Folder index of the list being measured is now the first one not yet measured.
    virtual void measuringSubfolder(std::size_t index, const std::string &path);
};
