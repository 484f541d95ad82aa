#pragma once

#include <QPoint>
#include <Qt>

#include <functional>

class TBar;

// Handlers of the bars' mouse events. The sender is always the bar concerned and the
// coordinates are in that bar's client pixels.
using TBarMouseMoveEvent = std::function<void(TBar *sender, Qt::KeyboardModifiers shift, int x, int y)>;
using TBarMouseEvent = std::function<void(TBar *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                          int x, int y)>;
using TBarNotifyEvent = std::function<void(TBar *sender)>;

// A context menu is asked for at globalPos: for bar, or for the graph as a whole (its title and
// empty area) when bar is null.
using TBarContextEvent = std::function<void(TBar *bar, const QPoint &globalPos)>;
