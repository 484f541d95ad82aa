/*
 * Draws the tool bar icons and the logo in code. picture() sets a shared ink pen and light fill,
 * then runs a drawing function once at 1x and once at 2x. Every icon therefore carries a sharp
 * pixmap for dense screens, while each drawing function works in 32 x 32 logical coordinates.
 */
#include "app/ToolPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

const QColor inkColor(40, 80, 150);
const QColor fillColor(166, 202, 240);

QIcon picture(const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        // At ratio 2.0 the pixmap is 64 x 64 device pixels; setting the ratio keeps the painter's
        // coordinates within 0 to 32.
        QPixmap pixmap(QSize(32, 32) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap's contents are undefined, so it is cleared to transparent before drawing.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(inkColor, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fillColor);
        // The pen and brush set above are only defaults; a drawing function may change them.
        draw(p);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon refreshPicture()
{
    return picture([](QPainter &p) {
        p.setBrush(Qt::NoBrush);
        // Qt measures arc angles in sixteenths of a degree. This arc runs 280° from 60°, leaving
        // an 80° gap on the right side of the circle.
        p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
        // The brush goes back on so the arrowhead at the arc's 60° end is filled with ink.
        p.setBrush(inkColor);
        p.drawPolygon(QPolygonF({QPointF(17, 3), QPointF(25, 8), QPointF(17, 12)}));
    });
}

QIcon backPicture()
{
    return picture([](QPainter &p) {
        // A left-pointing arrow whose tip is at (4, 16), with a shaft from x 15 to 28.
        p.drawPolygon(QPolygonF({QPointF(4, 16), QPointF(15, 5), QPointF(15, 11), QPointF(28, 11),
                                 QPointF(28, 21), QPointF(15, 21), QPointF(15, 27)}));
    });
}

QIcon explorePicture()
{
    return picture([](QPainter &p) {
        QPainterPath folder;
        // A folder outline with a tab at the top left, filled with the default light brush.
        folder.moveTo(3, 8);
        folder.lineTo(12, 8);
        folder.lineTo(15, 11);
        folder.lineTo(29, 11);
        folder.lineTo(29, 26);
        folder.lineTo(3, 26);
        folder.closeSubpath();
        p.drawPath(folder);
    });
}

QIcon filterPicture()
{
    return picture([](QPainter &p) {
        // A funnel: a wide top that narrows to a spout from y 16 to 27.
        p.drawPolygon(QPolygonF({QPointF(4, 5), QPointF(28, 5), QPointF(19, 16), QPointF(19, 27),
                                 QPointF(13, 24), QPointF(13, 16)}));
    });
}

QIcon mapPicture()
{
    return picture([](QPainter &p) {
        // A frame cut by lines into blocks of different sizes.
        p.drawRect(QRectF(4, 5, 24, 22));
        p.drawLine(QPointF(17, 5), QPointF(17, 27));
        p.drawLine(QPointF(4, 18), QPointF(17, 18));
        p.drawLine(QPointF(17, 14), QPointF(28, 14));
        p.drawLine(QPointF(23, 14), QPointF(23, 27));
    });
}

QPixmap logoPicture()
{
    QPixmap pixmap(258, 50);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Three bars of shrinking width, 12 px apart and 9 px high. Each gradient runs across that
    // bar's own width.
    const int widths[] = {44, 30, 18};
    for (int i = 0; i < 3; ++i) {
        QLinearGradient gradient(0, 0, widths[i], 0);
        gradient.setColorAt(0, QColor(127, 178, 255));
        gradient.setColorAt(1, QColor(249, 251, 255));
        p.fillRect(QRect(4, 8 + i * 12, widths[i], 9), gradient);
        p.setPen(QColor(192, 192, 192));
        p.drawRect(QRect(4, 8 + i * 12, widths[i], 9));
    }
    // Arial is asked for by name; Qt picks a substitute where it is not installed.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(inkColor);
    // The text starts at x 58, past the widest bar, which ends at 4 + 44 = 48.
    p.drawText(QRect(58, 0, 200, 50), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Dirweight"));
    return pixmap;
}
