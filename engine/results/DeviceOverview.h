#pragma once

#include "platform/FreeSpace.h"
#include "platform/MountTable.h"

#include <QString>

#include <chrono>
#include <string>
#include <vector>

// A mounted file system and its space as it answered.
struct DeviceRow {
    platform::MountEntry mount;
    platform::SpaceAnswer answer;
    std::string asked; // the path the space was asked of
};

// Long enough for a network server on a slow line, short enough not to feel like a hang.
inline constexpr std::chrono::milliseconds DeviceAnswerLimit{2000};

// The mounted file systems that hold data, the one of the home folder first, each with its
// space. Throws std::runtime_error when the mount table cannot be read.
std::vector<DeviceRow> deviceOverview(std::chrono::milliseconds limit = DeviceAnswerLimit);

// The file systems that paths lie on, of any type, each once, in the order of the paths; their
// space is asked of the paths themselves. A path that cannot be asked (it names nothing, say)
// is a row of its own with only its path as the mount point. Throws as deviceOverview does.
std::vector<DeviceRow> devicesHolding(const std::vector<std::string> &paths,
                                      std::chrono::milliseconds limit = DeviceAnswerLimit);

// A number of bytes of a file system's space as the report's other sizes are written.
QString spaceBytesText(std::uint64_t bytes);

// The space as a bar's size column says it: "42.00 Gb of 100.00 Gb", or why it is not known.
QString spaceColumn(const platform::SpaceAnswer &answer);

// "58.00 Gb free, 42% used" or why it is not known.
QString freeText(const platform::SpaceAnswer &answer);

// Why the space is not known ("not answering", "Permission denied"); empty when it is.
QString unansweredReason(const platform::SpaceAnswer &answer);

// What is used of the file system, from 0 to 1: of what is used and free, as the used percent.
double usedShare(const platform::SpaceAnswer &answer);
