#pragma once

#include <QPixmap>
#include <QWidget>

// A picture drawn centred at its own size, or scaled down proportionally when the widget is
// smaller: it asks for its full size but gives way, down to half of it, to its neighbours.
class ScaledPicture : public QWidget {
    Q_OBJECT
public:
    explicit ScaledPicture(const QPixmap &picture, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the picture is drawn, in the widget's pixels.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};
