#include "controls/Bar.h"

#include "controls/BarGraph.h"
#include "controls/ImageList.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace {

// A 1-pixel outline just inside rect; filled edges stay crisp at any device pixel ratio.
void drawFrame(QPainter &painter, const QRect &rect, const QColor &colour)
{
    if (rect.isEmpty())
        return;
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), colour);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), colour);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), colour);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), colour);
}

} // namespace

TBar::TBar(TBarGraph *graph)
    : QWidget(graph)
    , FGraph(graph)
{
    setGeometry(0, 0, 0, 0);
    // Mouse moves are raised with no button held, too.
    setMouseTracking(true);
}

int TBar::LabelTop(int barHeight, int textHeight)
{
    return (barHeight - textHeight - 2) / 2 + 1;
}

void TBar::Paint(QPainter &painter, const QRect &client)
{
    const TImageList *images = FGraph->BarGradiantImageList;
    const int index = FGraph->BarGradImageListIndex;
    if (!images || index < 0 || images->Count() <= index)
        return;

    painter.save();
    painter.setClipRect(client, Qt::IntersectClip);
    const QRect painted(client.left(), client.top(), FBarWidth, client.height());
    QImage bitmap;
    if (images->GetBitmap(index, bitmap) && !painted.isEmpty()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(painted, bitmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    drawFrame(painter, painted, QColor(192, 192, 192));

    FCanvasFont.setBold(hasFocus());
    FCanvasFont.setUnderline(hasFocus());
    painter.setFont(FCanvasFont);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics = painter.fontMetrics();
    const int top = LabelTop(client.height(), std::abs(metrics.height()));
    painter.drawText(QPoint(client.left() + XOffset, client.top() + top + metrics.ascent()), BarLabel);
    painter.restore();
}

void TBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Paint(painter, rect());
}

void TBar::Retire()
{
    FRetired = true;
    hide();
    deleteLater();
}

void TBar::RaiseMouseDown(const QMouseEvent *event)
{
    if (FRetired || !FOnMouseDown)
        return;
    const QPoint at = event->position().toPoint();
    FOnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
}

void TBar::mouseMoveEvent(QMouseEvent *event)
{
    if (FRetired || !FOnMouseMove)
        return;
    const QPoint at = event->position().toPoint();
    FOnMouseMove(this, event->modifiers(), at.x(), at.y());
}

void TBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        FClicked = true;
    RaiseMouseDown(event);
}

void TBar::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is a left press and release both on this bar; the release of a double click's
    // second press is not one.
    if (event->button() != Qt::LeftButton || !FClicked)
        return;
    FClicked = false;
    if (FRetired || !FOnClick || !rect().contains(event->position().toPoint()))
        return;
    FOnClick(this);
}

void TBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a mouse-down too, raised after the double click.
    if (event->button() == Qt::LeftButton && !FRetired && FOnDblClick)
        FOnDblClick(this);
    RaiseMouseDown(event);
}
