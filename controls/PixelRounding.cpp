#include "controls/PixelRounding.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

int toPixels(long double integral, long double value)
{
    if (!(integral >= std::numeric_limits<int>::min() && integral <= std::numeric_limits<int>::max()))
        throw std::range_error("bar graph: the pixel value " + std::to_string(value)
                               + " does not fit a 32-bit integer");
    return static_cast<int>(integral);
}

} // namespace

int roundHalfEven(long double value)
{
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless someone
    // changed it; the program never does.
    return toPixels(std::nearbyint(value), value);
}

int ceilToInt(long double value)
{
    return toPixels(std::ceil(value), value);
}
