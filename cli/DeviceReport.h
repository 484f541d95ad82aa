#pragma once

#include "engine/results/DeviceOverview.h"

#include <QByteArray>

#include <string>
#include <vector>

// One line a file system under a heading: mount point, type, device, size, used, free and the
// used share, the sizes as the report's other sizes are written. A file system whose space is
// not known says why instead. Names are escaped for a terminal.
QByteArray devicesText(const std::vector<DeviceRow> &rows);

// {"devices": [...]}: each with mountPoint, type, device, and either size, used, free (exact
// bytes) and usedPercent, or "unanswered" with the reason; mountPointHex and deviceHex beside
// names that are not UTF-8.
QByteArray devicesJson(const std::vector<DeviceRow> &rows);

// One line for each file system whose space is not known, as "PATH: reason", PATH as it was asked.
std::vector<std::string> unansweredComplaints(const std::vector<DeviceRow> &rows);
