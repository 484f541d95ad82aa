#pragma once

#include <QString>

// A byte count as shown on bars and title lines: two decimals, a blank and "Bytes", "Kb", "Mb"
// or "Gb" (powers of 1024), the decimal separator of the user's locale.
QString ChooseBestSizeScale(long double bytes);
