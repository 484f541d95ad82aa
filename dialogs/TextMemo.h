#pragma once

#include <QPlainTextEdit>

// A plain text box that announces a mouse release after handling it itself, so a listener can
// change the selection without the box undoing it.
class TextMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

signals:
    void mouseReleased();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
