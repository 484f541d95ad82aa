#include "controls/BarGraph.h"

#include "controls/FontHeight.h"
#include "controls/PixelRounding.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScopedValueRollback>

#include <cstdlib>

namespace {

// An 11-pixel character height gives the empty graph its design height of 42 pixels.
constexpr int InitialCanvasFontHeight = -11;

constexpr long double TitleFontGrowth = 1.2L;

const QColor BarColour(166, 202, 240);

} // namespace

TBarGraph::TBarGraph(QWidget *parent)
    : QWidget(parent)
    , FCanvasFont(font())
{
    SetFontHeight(FCanvasFont, InitialCanvasFontHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TBarGraph::SetTitle(const QStringList &lines)
{
    Title = lines;
}

TBar *TBarGraph::AddBar(const QString &label, int xOffset, double value, const QByteArray &stringData,
                        const QString &hint, QObject *obj)
{
    auto *bar = new TBar(this);
    FBars.Add(bar);
    bar->show();
    bar->Value = value;
    bar->XOffset = xOffset;
    bar->BarLabel = label;
    bar->StringData = stringData;
    bar->Obj = obj;
    bar->FCanvasFont = font();
    bar->setCursor(Qt::PointingHandCursor);
    bar->Colour = BarColour;
    bar->setToolTip(hint);
    bar->FOnMouseMove = OnBarMouseMove;
    bar->FOnMouseDown = OnBarMouseDown;
    bar->FOnClick = OnBarClick;
    bar->FOnDblClick = OnBarDblClick;
    if (value > FMaxValue)
        FMaxValue = value;
    FLayoutDirty = true;
    update();
    return bar;
}

void TBarGraph::ClearBars()
{
    for (TBar *bar : FBars.items())
        bar->Retire();
    FBars.Clear();
    FMaxValue = 0.0;
    FLayoutDirty = true;
    update();
}

double TBarGraph::GetMaxValue(const TBarSeries &bars)
{
    if (bars.Count() == 0)
        return 0.0;
    double result = bars[0]->Value;
    for (const TBar *bar : bars.items()) {
        if (bar->Value > result)
            result = bar->Value;
    }
    return result;
}

void TBarGraph::CalculateLayout()
{
    if (FMaxValueDirty) {
        FMaxValue = GetMaxValue(FBars);
        FMaxValueDirty = false;
    }
    if (AutoScale) {
        const int available = width() - 2 * Margin;
        if (FMaxValue != 0.0) {
            Scale = static_cast<double>(available / static_cast<long double>(FMaxValue));
        } else {
            FMaxValue = 1.0;
            Scale = available;
        }
    }
    FTitleHeight = std::abs((static_cast<int>(Title.size()) + 1) * FontHeight(FCanvasFont));

    const long double span = static_cast<long double>(FMaxValue) * Scale;
    const int pitch = BarHeight + BarSpacing;
    FGraphWidth = CeilToInt(span) + 2 * Margin;
    FGraphHeight = pitch * FBars.Count() + 2 * Margin + FTitleHeight;
    updateGeometry();
    {
        // A parent that holds the width answers the new bounds with a resize of its own while
        // they are being set; laying out again in there would only chase it.
        const QScopedValueRollback<bool> guard(FLayingOut, true);
        setGeometry(QRect(geometry().topLeft(), QSize(FGraphWidth, FGraphHeight)));
    }

    // Every bar window is as wide as the largest bar, so labels line up past short bars.
    const int windowWidth = RoundHalfEven(span);
    for (int i = 0; i < FBars.Count(); ++i) {
        TBar *bar = FBars[i];
        bar->setGeometry(Margin + 1, FTitleHeight + Margin + i * pitch, windowWidth, BarHeight);
        bar->FBarWidth = RoundHalfEven(static_cast<long double>(bar->Value) * Scale);
        bar->update();
    }
    FLayoutDirty = false;
    update();
}

int TBarGraph::CanvasTextWidth(const QString &text) const
{
    return QFontMetrics(FCanvasFont, this).horizontalAdvance(text);
}

void TBarGraph::PaintTitle(QPainter &painter, const QRect &client)
{
    FCanvasFont = font();
    SetFontHeight(FCanvasFont, RoundHalfEven(FontHeight(FCanvasFont) * TitleFontGrowth));
    FCanvasFont.setBold(true);

    painter.save();
    painter.setClipRect(client, Qt::IntersectClip);
    painter.setFont(FCanvasFont);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics = painter.fontMetrics();
    int y = Margin / 2;
    for (const QString &line : Title) {
        const QPoint topLeft(client.left() + Margin, client.top() + y);
        painter.fillRect(QRect(topLeft, QSize(metrics.horizontalAdvance(line), metrics.height())), Qt::white);
        painter.drawText(topLeft + QPoint(0, metrics.ascent()), line);
        y += metrics.height();
    }
    painter.restore();
}

QSize TBarGraph::sizeHint() const
{
    return QSize(FGraphWidth, FGraphHeight);
}

void TBarGraph::paintEvent(QPaintEvent *)
{
    if (FLayoutDirty)
        CalculateLayout();
    QPainter painter(this);
    PaintTitle(painter, rect());
}

void TBarGraph::resizeEvent(QResizeEvent *)
{
    // Rounding the largest bar up can leave the width one pixel off what the layout asked for;
    // that difference alone does not call for a new layout.
    if (!FLayingOut && std::abs(FGraphWidth - width()) > 1)
        CalculateLayout();
}
