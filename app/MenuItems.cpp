/*
 * Builds menus of plain-text items, each of which passes its position to a callback, and empties
 * them without deleting an item that may be running.
 */
#include "app/MenuItems.h"

#include <QAction>
#include <QMenu>

void clearMenuItems(QMenu &menu)
{
    for (QAction *item : menu.actions()) {
        menu.removeAction(item);
        item->deleteLater();
    }
}

QString literalCaption(QString text)
{
    // Qt reads "&&" as a literal ampersand, so "A&B" becomes "A&&B" and is shown as A&B, with no
    // access key.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void addMenuItem(QMenu &menu, const QString &caption, bool checked, const std::function<void(int)> &onClick)
{
    auto *item = new QAction(literalCaption(caption), &menu);
    // The position is read before addAction, so the first item gets 0 and the second 1. It is
    // captured by value and does not follow later removals.
    const int position = static_cast<int>(menu.actions().size());
    // One flag does both jobs: an unchecked item is also not checkable, so it shows no check box.
    item->setCheckable(checked);
    item->setChecked(checked);
    QObject::connect(item, &QAction::triggered, &menu, [onClick, position] { onClick(position); });
    menu.addAction(item);
}
