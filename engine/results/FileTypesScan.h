#pragma once

#include "engine/measure/FindFileTypes.h"
#include "engine/results/Scan.h"

// What a row of file types is called: its extension in lower case, "(no extension)" or
// "(other types)".
QString fileTypeText(const FileTypeRow &row);

// The types found as a scan's result: the title lines of a scan (and "Cancelled" if so), then one
// bar per type, largest first and the other types last, labelled with its size, its name, the
// spellings met when they are not just that name, its files and its share of the total. Its data
// is the type in lower case (empty for the two other kinds); its file count is the number of
// files counted.
ScanResult fileTypesAsScan(const MeasureRequest &request, const FileTypesResult &found);
