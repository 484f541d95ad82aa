#pragma once

#include <QString>

// Asks the top-level window `window` on X display `display` to close, as a window manager's
// close button does: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. Returns false
// when the display cannot be opened.
bool SendCloseRequest(const QString &display, unsigned long window);
