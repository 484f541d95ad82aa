#pragma once

class QKeyEvent;

// Whether a key press asks for the focused item's context menu: the menu key or Shift+F10.
// Under X11 the menu key comes as a context menu event first, and the menu it opens takes the
// key press; Shift+F10 the window system leaves to the widget's key handler.
bool isMenuKey(const QKeyEvent &event);
