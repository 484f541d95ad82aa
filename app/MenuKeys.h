#pragma once

class QToolButton;

// Alt+Down, the menu key and Shift+F10 open the drop-down menu of a focused tool button, as
// they open a combo box's list.
void openMenuFromKeys(QToolButton &button);
