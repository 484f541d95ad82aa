#pragma once

#include <QImage>

// The bar gradient: one opaque row of 256 pixels, blue 255 throughout, red rising from 127 to
// 249 and green from 178 to 251 left to right, a light blue that fades to almost white.
QImage createBarGradient();
