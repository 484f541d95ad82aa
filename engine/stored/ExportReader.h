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

// How deep folders may nest in an export: far deeper than any real tree, shallow enough that a
// file made to nest without end is refused before it costs much memory.
constexpr std::size_t MaxExportDepth = 10000;

// Reads an export in the peers' JSON interchange format (major version 1; any minor version)
// from path, or from standard input for "-", streaming: what is held is the tree, never the
// text. Throws ImportError for anything that is not such an export, and for what this program
// refuses in one: names with a NUL byte, a "/" or "."/"..", a scanned folder that is not an
// absolute path, sizes below 0 or beyond 2^63 - 1.
std::shared_ptr<const StoredTree> readExport(const std::string &path);
