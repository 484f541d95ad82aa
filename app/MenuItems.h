#pragma once

#include <QString>

#include <functional>

class QMenu;

// Empties menu. The items go only once control is back in the event loop, because the item
// being clicked may be among them.
void clearMenuItems(QMenu &menu);

// Appends an item whose caption is shown as it stands ("&" is no access key); onClick receives
// the item's position in the menu.
void addMenuItem(QMenu &menu, const QString &caption, bool checked, const std::function<void(int)> &onClick);

// Text for a button or a menu item, shown as it stands.
QString literalCaption(QString text);
