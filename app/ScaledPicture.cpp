/*
 * Paints one pixmap centred in the widget and shrinks it to fit, keeping its shape, but never
 * draws it larger than its own size.
 */
#include "app/ScaledPicture.h"

#include <QPainter>

ScaledPicture::ScaledPicture(const QPixmap &picture, QWidget *parent)
    : QWidget(parent), m_picture(picture)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ScaledPicture::sizeHint() const
{
    // The device-independent size divides out the pixel ratio, so a pixmap drawn at 2x asks for
    // its logical size.
    return m_picture.deviceIndependentSize().toSize();
}

QSize ScaledPicture::minimumSizeHint() const
{
    return sizeHint() / 2;
}

QRect ScaledPicture::pictureRect() const
{
    // boundedTo keeps the target at or below the natural size. A 200 x 100 picture in a 150 x 150
    // widget has a target of 150 x 100 and is shown at 150 x 75.
    const QSize shown = sizeHint().scaled(size().boundedTo(sizeHint()), Qt::KeepAspectRatio);
    QRect at(QPoint(), shown);
    at.moveCenter(rect().center());
    return at;
}

void ScaledPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect(), m_picture);
}
