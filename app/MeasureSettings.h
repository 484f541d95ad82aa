#pragma once

#include "engine/request/MeasureOptions.h"

#include <QString>

// The measuring options are kept in the window's settings file (see windowSettingsPath()), not
// in the filter file, whose format stays as it is.

// The options saved at path; the defaults where nothing (or nothing readable) is saved.
MeasureOptions loadMeasureOptions(const QString &path);

// Saves options at path, replacing what was there. Throws when the file cannot be written.
void saveMeasureOptions(const QString &path, const MeasureOptions &options);
