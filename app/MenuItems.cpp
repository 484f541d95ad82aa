#include "app/MenuItems.h"

#include <QAction>
#include <QMenu>

void ClearMenuItems(QMenu &menu)
{
    for (QAction *item : menu.actions()) {
        menu.removeAction(item);
        item->deleteLater();
    }
}

QString LiteralCaption(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void AddMenuItem(QMenu &menu, const QString &caption, bool checked, const std::function<void(int)> &onClick)
{
    auto *item = new QAction(LiteralCaption(caption), &menu);
    const int position = static_cast<int>(menu.actions().size());
    item->setCheckable(checked);
    item->setChecked(checked);
    QObject::connect(item, &QAction::triggered, &menu, [onClick, position] { onClick(position); });
    menu.addAction(item);
}
