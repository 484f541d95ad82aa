/*
 * Checks an edited cell's text with the NameCheck given at construction before the text reaches
 * the model. createEditor remembers which cell is open. eventFilter and commitEditor both use
 * keepsRefused on that cell to hold the editor open on a refused text. setModelData checks once
 * more, so a refused text never reaches the model by any other route.
 */
#include "dialogs/FilterNameDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Only these keys are intercepted; any other way of leaving the editor reaches setModelData, which
// drops a refused text.
bool endsEdit(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

} // namespace

FilterNameDelegate::FilterNameDelegate(NameCheck check, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_check(std::move(check))
{
}

QWidget *FilterNameDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    // Remembered because eventFilter and commitEditor get only the editor widget; a persistent
    // index follows the row if rows move or vanish.
    m_edited = index;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void FilterNameDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const auto *line = qobject_cast<QLineEdit *>(editor);
    // An editor that is not a QLineEdit is not checked.
    const QString reason = line ? refusal(index, line->text()) : QString();
    if (!reason.isEmpty()) {
        emit nameRefused(reason);
        // Returning without writing leaves the model's old text, which is how the edit reverts.
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool FilterNameDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *line = qobject_cast<QLineEdit *>(object);
    // Returning true swallows the key, so the base filter never commits and closes the editor.
    if (line && event->type() == QEvent::KeyPress && endsEdit(*static_cast<QKeyEvent *>(event)) && keepsRefused(*line))
        return true;
    return QStyledItemDelegate::eventFilter(object, event);
}

bool FilterNameDelegate::commitEditor(QWidget *editor)
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (line && keepsRefused(*line)) {
        // The focus goes back to the editor so the user can correct the selected text there.
        line->setFocus();
        return false;
    }
    // These are the two signals the base delegate sends on Enter, in this order: commit, then
    // close.
    emit commitData(editor);
    emit closeEditor(editor);
    return true;
}

bool FilterNameDelegate::keepsRefused(QLineEdit &line)
{
    const QString reason = refusal(m_edited, line.text());
    if (reason.isEmpty())
        return false;
    emit nameRefused(reason);
    line.selectAll();
    return true;
}

QString FilterNameDelegate::refusal(const QModelIndex &index, const QString &name) const
{
    // An invalid index, such as a row removed while editing, lets any text through.
    if (!index.isValid() || name == index.data(Qt::EditRole).toString())
        return {};
    return m_check(index.row(), name);
}
