#pragma once

// Pixel quantities are products of doubles formed in extended precision, then brought to int.
// Both throw std::range_error for a NaN or a result outside the int range, which a huge Scale
// set by hand can produce.

// Nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
int roundHalfEven(long double value);

// The smallest integer not below the value.
int ceilToInt(long double value);
