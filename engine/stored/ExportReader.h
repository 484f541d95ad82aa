#pragma once

#include "engine/stored/StoredTree.h"

#include <memory>
#include <stdexcept>
#include <string>

// An export file that cannot be read as a scan: the message names the file and where in it
// reading stopped (line and byte offset), then why.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest name an item may have, and any other text the reader keeps: Linux names have at
// most 255 bytes, so this leaves room for any other system's, while a name that a broken or
// hostile file makes endless is refused before it costs memory. The scanned folder's name is a
// whole path, which has no such limit on Linux, and may be as long as MaxExportPathBytes.
constexpr std::size_t MaxExportNameBytes = 4096;
constexpr std::size_t MaxExportPathBytes = 1 << 20;

// Reads an export in the peers' JSON interchange format (major version 1; any minor version)
// from path, or from standard input for "-", streaming: what is held is the tree, never the
// text, and folders may nest to any depth. Only a regular file is opened, without waiting, so
// a FIFO without a writer is refused rather than waited for. Throws ImportError for anything
// that is not such an export, and for what this program refuses in one: names with a NUL byte,
// a "/" or "."/"..", names or other kept texts beyond their limits above, a scanned folder that
// is not an absolute path, sizes below 0 or beyond 2^63 - 1.
std::shared_ptr<const StoredTree> readExport(const std::string &path);
