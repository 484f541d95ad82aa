#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>

class QLineEdit;

// Edits one column of filter cells (names or patterns) and refuses a text the check objects to.
// Tab or Enter on a refused text keeps the editor open; leaving it any other way reverts the
// edit. A text left as it was is always taken, so rows loaded with a clashing name can still be
// left alone.
class FilterNameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Why the row may not take the name, or an empty text when it may.
    using NameCheck = std::function<QString(int row, const QString &name)>;

    FilterNameDelegate(NameCheck check, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // Commits and closes the open editor, as Enter does: false, with the editor kept open and
    // the reason signalled, when its text is refused.
    bool commitEditor(QWidget *editor);

signals:
    void nameRefused(const QString &reason) const;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // Signals why the editor's text is refused and keeps the editor open; false when accepted.
    bool keepsRefused(QLineEdit &line);
    QString refusal(const QModelIndex &index, const QString &name) const;

    NameCheck m_check;
    // The cell of the open editor; the grid opens one at a time.
    mutable QPersistentModelIndex m_edited;
};
