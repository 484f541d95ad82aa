#pragma once

#include "engine/walk/WalkObserver.h"

#include <QString>

#include <cstddef>

// What a scan tells its caller while it runs; by default nothing is done with it.
class ScanProgress : public WalkObserver {
public:
    // The subfolders are listed and measuring begins; titleLine is the first title line.
    virtual void measuringBegins(const QString &titleLine, std::size_t subfolderCount);
};
