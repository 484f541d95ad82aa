#pragma once

#include "engine/filters/FilterList.h"

#include <QAbstractListModel>
#include <QListView>

#include <functional>

// The items of the filter menu, read from the filter list when shown: "All Files" at position 0,
// filter k's name at position k, a check mark at the active position. Nothing is built per
// item, so a list of millions costs no more to rebuild than one of three.
class FilterMenuModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // entries must outlive the model or the next rebuild.
    void rebuild(const FilterEntries &entries, int active);

    // The caption of the item at position.
    QString caption(int position) const;
    int checkedPosition() const { return m_active; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const FilterEntries *m_entries = nullptr;
    int m_active = 0;
};

// The filter menu's items as one list inside the menu's popup: a menu of its own items would
// measure and lay out every one of them each time it opens. Rows are drawn as menu items, the
// row under the mouse is highlighted, and a click or Enter chooses.
class FilterMenuList : public QListView {
    Q_OBJECT
public:
    explicit FilterMenuList(FilterMenuModel &model, QWidget *parent = nullptr);

    // Receives the position chosen.
    std::function<void(int)> onChoose;

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The checked item in view and current, as a menu opens at its active item, and the keys go
    // to the list.
    void showEvent(QShowEvent *event) override;

private:
    void choose(const QModelIndex &index);

    FilterMenuModel &m_model;
};
