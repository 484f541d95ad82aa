#pragma once

#include "engine/FilterList.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The filter file as it was read, so that saving writes only a list that changed and keeps an
// edit made on disk meanwhile.
struct FilterFileSnapshot {
    QString path;
    bool readable = false; // false: the file could not be read and is never written over
    std::optional<QByteArray> content; // nothing when there was no file
    FilterEntries entries;
};

// Reads the filter file at path; a missing file gives no entries. Throws when something is
// there that cannot be read (see loadFilterFile).
FilterFileSnapshot readFilterFile(const QString &path);

// Writes entries when they differ from the snapshot's, and then makes the snapshot theirs.
// When the file on disk also changed since it was read, that version is kept beside it as
// "<path>~". Throws "Cannot create file ..." and leaves the file as it was when it cannot be
// written, also when it could not be read: an unread file is never written over.
void saveFilterFile(FilterFileSnapshot &snapshot, const FilterEntries &entries);
