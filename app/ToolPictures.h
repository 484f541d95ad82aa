#pragma once

#include <QIcon>
#include <QPixmap>

// The tool bar's 32 x 32 pictures, drawn in code; Qt derives the greyed look of a disabled
// button from them.
QIcon refreshPicture();
QIcon backPicture();
QIcon explorePicture();
QIcon filterPicture();
QIcon mapPicture();

// The 258 x 50 logo at the right of the tool bar.
QPixmap logoPicture();
