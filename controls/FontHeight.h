#pragma once

#include <QFont>

// Fonts are sized by a signed height: a negative height is a character height in pixels, the
// one notion the layout arithmetic and QFont's pixel size share. The title font and the title
// height are computed in these units.

// The height of a font; a font sized in points reports the pixel size it resolves to.
int fontHeight(const QFont &font);

// Sizes the font to |height| pixels of character height. Throws std::invalid_argument for 0.
void setFontHeight(QFont &font, int height);
