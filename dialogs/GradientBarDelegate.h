#pragma once

#include <QImage>
#include <QStyledItemDelegate>

// Paints a cell as a bar in the graph's gradient, as long as the cell's fraction (a double from
// 0 to 1 under the role given) of the cell's width, with the graph's grey frame.
class GradientBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GradientBarDelegate(int fractionRole, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_role;
    QImage m_gradient;
};
