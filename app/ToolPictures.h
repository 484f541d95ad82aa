#pragma once

#include <QIcon>
#include <QPixmap>

// The tool bar's 32 x 32 pictures, drawn in code; Qt derives the greyed look of a disabled
// button from them.
QIcon RefreshPicture();
QIcon BackPicture();
QIcon ExplorePicture();
QIcon FilterPicture();

// The 258 x 50 logo at the right of the tool bar.
QPixmap LogoPicture();
