/*
 * An event filter parented to a tool button. It shows the button's menu for the opening keys and
 * swallows those key presses; every other event goes on to the base filter.
 */
#include "app/MenuKeys.h"

#include "controls/MenuKey.h"

#include <QKeyEvent>
#include <QToolButton>

namespace {

class MenuKeys : public QObject {
public:
    // The filter is a child of the button, so it is deleted with it; that keeps m_button valid for
    // the filter's whole life.
    explicit MenuKeys(QToolButton &button)
        : QObject(&button), m_button(button)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !opensMenu(*static_cast<QKeyEvent *>(event)))
            return QObject::eventFilter(watched, event);
        m_button.showMenu();
        // Returning true keeps the key press from reaching the button itself.
        return true;
    }

private:
    static bool opensMenu(const QKeyEvent &key)
    {
        // The keypad flag is masked out, so Down on the numeric keypad with Alt counts the same as
        // the plain arrow key with Alt.
        const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
        return (key.key() == Qt::Key_Down && modifiers == Qt::AltModifier) || isMenuKey(key);
    }

    QToolButton &m_button;
};

} // namespace

void openMenuFromKeys(QToolButton &button)
{
    button.installEventFilter(new MenuKeys(button));
}
