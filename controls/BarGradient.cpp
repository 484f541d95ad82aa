/*
 * Fills one 256-pixel row of the bar gradient by linear interpolation of red and green.
 */
#include "controls/BarGradient.h"

#include <cmath>

QImage createBarGradient()
{
    constexpr int Width = 256;
    QImage image(Width, 1, QImage::Format_RGB32);
    auto ramp = [](int from, int to, int x) {
        // x = 0 gives from and x = 255 gives to exactly; red at x = 128 is 127 + round(61.24) =
        // 188.
        return from + static_cast<int>(std::lround((to - from) * x / double(Width - 1)));
    };
    for (int x = 0; x < Width; ++x)
        image.setPixel(x, 0, qRgb(ramp(127, 249, x), ramp(178, 251, x), 255));
    return image;
}
