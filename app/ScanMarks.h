#pragma once

#include "engine/results/Scan.h"

#include <QString>
#include <QStringList>

// What the window adds to a scan's text where folders could not be read: their sizes stay as
// measured, but the user sees that they are not the whole story.
QString markedBarLabel(const ScanBar &bar);
// The hint of a bar: the first folders that could not be read, each with the reason; empty when
// all could.
QString unreadableHint(const ScanBar &bar);
// The hint of a bar: the unreadable places, and a note when it lies on another file system.
QString barHint(const ScanBar &bar);
// The title lines, with a line after the total when folders could not be read.
QStringList markedTitle(const ScanResult &result);
