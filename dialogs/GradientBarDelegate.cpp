/*
 * Paints the cell's background through the base delegate, then a gradient image stretched over the
 * share of the cell's width given by the fraction role, framed in grey; sizeHint keeps the column
 * at least 120 pixels wide.
 */
#include "dialogs/GradientBarDelegate.h"

#include "controls/BarGradient.h"

#include <QPainter>

#include <cmath>

GradientBarDelegate::GradientBarDelegate(int fractionRole, QObject *parent)
    : QStyledItemDelegate(parent), m_role(fractionRole), m_gradient(createBarGradient())
{
}

void GradientBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An empty index paints the background and selection without the cell's own text.
    QStyledItemDelegate::paint(painter, option, QModelIndex());
    const double fraction = std::clamp(index.data(m_role).toDouble(), 0.0, 1.0);
    const QRect inside = option.rect.adjusted(2, 3, -2, -3);
    // For example, a fraction of 0.25 in a 98-pixel inside gives a bar 25 pixels wide (24.5
    // rounded up); below half a pixel nothing is drawn.
    const int width = static_cast<int>(std::lround(fraction * inside.width()));
    if (width < 1 || inside.height() < 1)
        return;
    const QRect bar(inside.left(), inside.top(), width, inside.height());
    painter->save();
    painter->drawImage(bar, m_gradient);
    painter->setPen(QColor(192, 192, 192));
    // Shrunk by one pixel because a one-pixel pen draws one pixel past the right and bottom edges
    // of the rectangle.
    painter->drawRect(bar.adjusted(0, 0, -1, -1));
    painter->restore();
}

QSize GradientBarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(120, 0));
}
