#pragma once

#include "engine/MeasureOptions.h"

#include <QString>

// The measuring options are kept in a settings file of their own beside the filter file, so the
// filter file's format stays as it is.
QString measureSettingsPath();

// The options saved at path; the defaults where nothing (or nothing readable) is saved.
MeasureOptions loadMeasureOptions(const QString &path);

// Saves options at path, replacing what was there. Throws when the file cannot be written.
void saveMeasureOptions(const QString &path, const MeasureOptions &options);
