#pragma once

#include "engine/filters/FilterList.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Where the filters are kept: DirweightFilters.txt in the user's configuration folder.
QString filterFilePath();

// The largest filter file read: far more filters than anyone keeps, and a file that a text
// editor mangled into millions of lines is refused instead of holding up the start.
constexpr qint64 kFilterFileMaxSize = 16 * 1024 * 1024;

// Reads the filter file; a missing file gives no entries. Throws when it exists but cannot be
// read, is not a regular file or is larger than kFilterFileMaxSize.
FilterEntries loadFilterFile(const QString &path);
// Replaces the filter file whole, or throws and leaves the old one as it was.
void writeFilterFile(const QString &path, const FilterEntries &entries);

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
// When the file on disk also changed since it was read (another window saved, or an editor),
// that version is kept as a backup beside it first (see FilterBackups.h). Saves of several
// windows take turns, so none reads the file while another replaces it. Throws "Cannot create
// file ..." and leaves the file as it was when it cannot be written, when its backup cannot be
// made, and when it could not be read: an unread file is never written over.
void saveFilterFile(FilterFileSnapshot &snapshot, const FilterEntries &entries);
