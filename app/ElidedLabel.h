#pragma once

#include <QLabel>

// A one-line plain-text label that, when its text does not fit, ends it (or cuts it in the
// middle) with "…" and shows the whole text as its hint. text() is always the whole text, and the
// label never asks for the room its text would take: a long name must not widen the window.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);

    // The text as drawn at the label's present width.
    QString shownText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode m_mode;
};
