#pragma once

#include <QString>

#include <cstdint>

// A byte count as shown on bars and title lines: two decimals, a blank and "Bytes", "Kb", "Mb"
// or "Gb" (powers of 1024), the decimal separator of the user's locale.
QString ChooseBestSizeScale(long double bytes);

// A part's share of a whole as a list shows it: one decimal and " %" ("12.5 %"), 0 of nothing.
QString shareText(std::int64_t part, std::int64_t whole);
