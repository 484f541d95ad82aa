#pragma once

#include <QString>

#include <cstdint>

// The status panel's account of a walk so far, as in "12,345 files · 3.20 Gb · 4 s": the files
// seen with the locale's digit grouping, the bytes as the bars write them, the time taken.
QString progressText(std::int64_t files, std::int64_t bytes, std::int64_t elapsedMs);
