#include "GradientBars.h"

#include <algorithm>
#include <cstdlib>

namespace {

const QRgb Silver = qRgb(192, 192, 192);

// Stretching the gradient over a short bar skips some of its first and last columns.
constexpr int EndTolerance = 12;

bool near(QRgb pixel, int red, int green, int blue)
{
    return std::abs(qRed(pixel) - red) <= EndTolerance && std::abs(qGreen(pixel) - green) <= EndTolerance &&
           std::abs(qBlue(pixel) - blue) <= EndTolerance;
}

// A colour of the ramp from (127, 178, 255) to (249, 251, 255), green rising with red; text
// drawn over a bar blends it towards black and leaves the ramp.
bool onRamp(QRgb pixel)
{
    const int red = qRed(pixel);
    const double green = 178 + (red - 127) * 73.0 / 122.0;
    return qBlue(pixel) >= 250 && red >= 120 && red <= 252 && std::abs(qGreen(pixel) - green) <= 3.0;
}

struct Row {
    int frameLeft = -1; // x of the bar's left frame edge; -1: no bar on this row
    int length = 0; // 0 when something interrupts the gradient
};

Row readRow(const QImage &image, int y)
{
    const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    const int width = image.width();
    Row row;
    for (int x = 0; x + 1 < width; ++x) {
        if ((pixels[x] & 0xffffff) == (Silver & 0xffffff) && near(pixels[x + 1], 127, 178, 255)) {
            row.frameLeft = x;
            break;
        }
    }
    if (row.frameLeft < 0)
        return row;
    int end = row.frameLeft + 1;
    while (end < width && onRamp(pixels[end]))
        ++end;
    const bool whole = end < width && (pixels[end] & 0xffffff) == (Silver & 0xffffff) && near(pixels[end - 1], 249, 251, 255);
    row.length = whole ? end - row.frameLeft - 1 : 0;
    return row;
}

} // namespace

QList<int> GradientBarLengths(const QImage &shot)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    QList<int> bars;
    int frameLeft = -1;
    int longest = 0;
    auto finishBar = [&] {
        if (longest > 0)
            bars.append(longest);
        longest = 0;
    };
    for (int y = 0; y < image.height(); ++y) {
        const Row row = readRow(image, y);
        if (row.frameLeft != frameLeft)
            finishBar();
        frameLeft = row.frameLeft;
        longest = std::max(longest, row.length);
    }
    finishBar();
    return bars;
}
