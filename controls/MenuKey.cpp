/*
 * Matches the menu key with no modifier, or F10 with Shift alone.
 */
#include "controls/MenuKey.h"

#include <QKeyEvent>

bool isMenuKey(const QKeyEvent &event)
{
    return (event.key() == Qt::Key_Menu && event.modifiers() == Qt::NoModifier)
           || (event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier);
}
