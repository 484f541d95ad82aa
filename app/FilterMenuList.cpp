/*
 * A list view that looks and acts as a menu over the filter entries. The model reads captions
 * straight from the entries it points at, and a delegate draws each row with the style's menu item
 * control. A click or Enter hands the row number, which is the position, to onChoose.
 */
#include "app/FilterMenuList.h"

#include "engine/filters/ActiveFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QStyledItemDelegate>

#include <algorithm>
#include <limits>

namespace {

// The widest of this many captions sets the list's width; later ones are elided if longer.
constexpr int MeasuredCaptions = 200;

// Draws a row as the style draws a menu item, check mark included.
class MenuItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Every row is drawn by the style as a menu item, so the list matches the platform's
        // menus.
        const QStyleOptionMenuItem item = menuItem(option, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_MenuItem, &item, painter, widget);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStyleOptionMenuItem item = menuItem(option, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const QSize text(item.fontMetrics.horizontalAdvance(item.text), item.fontMetrics.height());
        // The text's advance and height are the contents; the style adds the margins and check
        // column of a menu item.
        return style->sizeFromContents(QStyle::CT_MenuItem, &item, text, widget);
    }

private:
    static QStyleOptionMenuItem menuItem(const QStyleOptionViewItem &option, const QModelIndex &index)
    {
        QStyleOptionMenuItem item;
        item.initFrom(option.widget);
        item.rect = option.rect;
        item.font = option.font;
        item.fontMetrics = option.fontMetrics;
        item.palette = option.palette;
        item.state = QStyle::State_Enabled;
        if (option.state & QStyle::State_Selected)
            item.state |= QStyle::State_Selected;
        item.menuItemType = QStyleOptionMenuItem::Normal;
        // Every row reserves the check column, so checked and unchecked captions line up.
        item.menuHasCheckableItems = true;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Unchecked rows are not checkable, so no empty box is drawn beside them.
        item.checkType = checked ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
        item.checked = checked;
        // A menu item's text would read "&" as an access key; the caption is shown as it is.
        item.text = index.data(Qt::DisplayRole).toString().replace(QLatin1Char('&'), QStringLiteral("&&"));
        item.menuRect = option.widget ? option.widget->rect() : option.rect;
        // No icon or shortcut column is reserved.
        item.maxIconWidth = 0;
        item.reservedShortcutWidth = 0;
        return item;
    }
};

} // namespace

void FilterMenuModel::rebuild(const FilterEntries &entries, int active)
{
    beginResetModel();
    // A pointer is kept, not a copy, and the reset makes views reread every row.
    m_entries = &entries;
    m_active = active;
    endResetModel();
}

QString FilterMenuModel::caption(int position) const
{
    if (position == 0)
        return QStringLiteral("All Files");
    // Position k reads entry k-1: position 3 shows the name of entries[2].
    return filterNameText((*m_entries)[static_cast<std::size_t>(position - 1)]);
}

int FilterMenuModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_entries)
        return 0;
    // One more row than there are entries, for All Files, capped at the largest int.
    return static_cast<int>(std::min<std::size_t>(m_entries->size() + 1, std::numeric_limits<int>::max()));
}

QVariant FilterMenuModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return caption(index.row());
    if (role == Qt::CheckStateRole)
        return index.row() == m_active ? Qt::Checked : Qt::Unchecked;
    return {};
}

FilterMenuList::FilterMenuList(FilterMenuModel &model, QWidget *parent)
    : QListView(parent), m_model(model)
{
    setModel(&model);
    setItemDelegate(new MenuItemDelegate(this));
    // Rows of one height: the view need not measure each of a million of them.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setMouseTracking(true);
    setBackgroundRole(QPalette::Window);
    // As in a menu, the row under the mouse is the one Enter or a click chooses.
    connect(this, &QAbstractItemView::entered, this, [this](const QModelIndex &index) { setCurrentIndex(index); });
    connect(this, &QAbstractItemView::clicked, this, &FilterMenuList::choose);
}

void FilterMenuList::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    // The keys of the open menu reach the list from the first one on, not only once the menu
    // has moved to it.
    setFocus(Qt::PopupFocusReason);
    // index() gives an invalid index for a row past the end, and then nothing is made current.
    const QModelIndex checked = m_model.index(m_model.checkedPosition());
    if (!checked.isValid())
        return;
    setCurrentIndex(checked);
    scrollTo(checked, QAbstractItemView::PositionAtCenter);
}

QSize FilterMenuList::sizeHint() const
{
    const int rows = m_model.rowCount();
    if (rows == 0)
        return QListView::sizeHint();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int width = 0;
    auto measure = [&](int row) {
        width = std::max(width, itemDelegate()->sizeHint(option, m_model.index(row)).width());
    };
    // Only the first MeasuredCaptions rows and the checked one are measured: a million entries
    // cost at most 201 measurements.
    for (int row = 0; row < std::min(rows, MeasuredCaptions); ++row)
        measure(row);
    if (m_model.checkedPosition() < rows)
        measure(m_model.checkedPosition());
    // Rows are uniform, so row 0's height stands for every row.
    const int rowHeight = itemDelegate()->sizeHint(option, m_model.index(0)).height();
    const QScreen *screen = this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Rows fill at most two thirds of the screen's height: 900 pixels and 30-pixel rows show at
    // most 20, a list of 5 shows 5, and never fewer than 1 is shown.
    const int shownRows = std::max(1, std::min(rows, available.height() * 2 / 3 / std::max(rowHeight, 1)));
    // The scroll bar's width counts only when some rows are out of view.
    const int scrollBar = rows > shownRows ? verticalScrollBar()->sizeHint().width() : 0;
    // Width is capped at half the screen's width.
    return QSize(std::min(width + scrollBar + 2 * frameWidth(), available.width() / 2),
                 shownRows * rowHeight + 2 * frameWidth());
}

void FilterMenuList::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter choose the current row and go no further.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

void FilterMenuList::choose(const QModelIndex &index)
{
    // No current row, or no onChoose, means nothing is chosen.
    if (index.isValid() && onChoose)
        onChoose(index.row());
}
