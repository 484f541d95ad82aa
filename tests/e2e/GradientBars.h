#pragma once

#include <QImage>
#include <QList>

// The bars of the graph found in a screenshot, top to bottom: for each, the length in pixels of
// the gradient painted between its silver frame's left and right edges. Rows that a label
// crosses are skipped; a bar counts once a row of it shows the whole gradient, from its light
// blue left end to its near-white right end.
QList<int> GradientBarLengths(const QImage &shot);
