/*
 * Paints a TBar and works out its label and tooltip. Paint takes the gradient image from the
 * graph's image list and stretches it over the painted width. It then adds a frame and draws the
 * label twice under two clips: black over the gradient, and the palette's text colour past it.
 * shownLabel and toolTip rely on the geometry and font left by the graph's last layout and paint.
 */
#include "controls/Bar.h"

#include "controls/BarGraph.h"
#include "controls/ImageList.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// A 1-pixel outline just inside rect; filled edges stay crisp at any device pixel ratio.
void drawFrame(QPainter &painter, const QRect &rect, const QColor &colour)
{
    // An empty rectangle draws nothing. Otherwise four 1-pixel strips trace the edges, where
    // bottom() and right() are the last row and column inside.
    if (rect.isEmpty())
        return;
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), colour);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), colour);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), colour);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), colour);
}

void drawTextIn(QPainter &painter, const QRect &clip, const QPoint &at, const QString &text, const QColor &colour)
{
    if (clip.isEmpty())
        return;
    painter.save();
    // IntersectClip keeps the client clip that Paint set, so the text stays inside both
    // rectangles.
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.setPen(colour);
    painter.drawText(at, text);
    painter.restore();
}

} // namespace

TBar::TBar(TBarGraph *graph)
    : FGraph(graph)
{
}

bool TBar::hasFocus() const
{
    return FGraph->hasFocus() && FGraph->m_focusBar == this;
}

void TBar::setFocus()
{
    FGraph->focusBar(this);
}

QString TBar::shownLabel() const
{
    if (m_geometry.isEmpty())
        return BarLabel; // not laid out, so not cut either
    // The label is elided to the window's width less XOffset, never below 0.
    return QFontMetrics(m_canvasFont).elidedText(BarLabel, Qt::ElideRight, std::max(0, m_geometry.width() - XOffset));
}

QString TBar::toolTip() const
{
    // When the label fits, the tooltip is just the hint. Otherwise it is the whole label, then the
    // hint on its own line if there is one.
    if (shownLabel() == BarLabel)
        return m_hint;
    return m_hint.isEmpty() ? BarLabel : BarLabel + QLatin1Char('\n') + m_hint;
}

int TBar::labelTop(int barHeight, int textHeight)
{
    // A bar 20 high with text 15 high gives (3 / 2) + 1 = 2. Text 25 high gives (-7 / 2) + 1 = -3
    // + 1 = -2, so the text starts above the bar.
    return (barHeight - textHeight - 2) / 2 + 1;
}

void TBar::Paint(QPainter &painter, const QRect &client)
{
    const TImageList *images = FGraph->BarGradiantImageList;
    const int index = FGraph->BarGradImageListIndex;
    // Without a valid gradient image the bar paints nothing, not even its frame or label.
    if (!images || index < 0 || images->Count() <= index)
        return;

    painter.save();
    painter.setClipRect(client, Qt::IntersectClip);
    const QRect painted(client.left(), client.top(), FBarWidth, client.height());
    QImage bitmap;
    if (images->GetBitmap(index, bitmap) && !painted.isEmpty()) {
        // Source mode copies the gradient's pixels unblended. SourceOver is restored afterwards
        // for the frame and the text.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(painted, bitmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    drawFrame(painter, painted, QColor(192, 192, 192));

    // The focused bar's label is bold and underlined. The font is kept on the bar, so shownLabel
    // measures with the weight last painted.
    m_canvasFont.setBold(hasFocus());
    m_canvasFont.setUnderline(hasFocus());
    painter.setFont(m_canvasFont);
    const QFontMetrics metrics = painter.fontMetrics();
    const int top = labelTop(client.height(), std::abs(metrics.height()));
    const QPoint at(client.left() + XOffset, client.top() + top + metrics.ascent());
    // Over the light gradient the label is dark in any theme; past it, it takes the text colour
    // of the base the graph stands on.
    const QRect pastBar(painted.right() + 1, client.top(), client.right() - painted.right(), client.height());
    const QString label = metrics.elidedText(BarLabel, Qt::ElideRight, std::max(0, client.right() + 1 - at.x()));
    drawTextIn(painter, pastBar, at, label, FGraph->palette().color(QPalette::Text));
    drawTextIn(painter, painted, at, label, Qt::black);
    painter.restore();
}
