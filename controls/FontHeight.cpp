/*
 * Converts between a QFont's pixel size and the signed height the layout uses, where negative
 * means pixels.
 */
#include "controls/FontHeight.h"

#include <QFontInfo>

#include <cstdlib>
#include <stdexcept>

int fontHeight(const QFont &font)
{
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // A font of 12 pixels gives -12.
    return -pixels;
}

void setFontHeight(QFont &font, int height)
{
    if (height == 0)
        throw std::invalid_argument("bar graph: a font height of 0 has no size");
    font.setPixelSize(std::abs(height));
}
