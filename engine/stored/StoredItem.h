#pragma once

#include "engine/stored/StoredTree.h"
#include "platform/DirReader.h"

// The status a walk would have read of a stored file.
platform::FileStat storedStat(const StoredTree &tree, StoredTree::Item file);
// The identity of a stored folder, in place of the one the live folder had.
platform::FolderId storedId(const StoredTree &tree, StoredTree::Item folder);
// Why a stored folder was left out by the program that scanned it, in the words a walk uses
// ("skipped", "other file system"); null when it was not, or for no reason those words cover.
const char *storedLeftOut(const StoredTree &tree, StoredTree::Item folder);
