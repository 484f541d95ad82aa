#pragma once

#include "controls/Bar.h"
#include "controls/BarEvents.h"
#include "controls/BarSeries.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPainter;
class TImageList;

// Bold title lines over a vertical stack of horizontal bars, one child TBar per data item. The
// layout (scale, the graph's own height, each bar's bounds) is computed lazily at the next
// paint, so adding any number of bars and reordering FBars afterwards cost one layout.
class TBarGraph : public QWidget
{
    Q_OBJECT

public:
    explicit TBarGraph(QWidget *parent = nullptr);

    // Title lines, top to bottom. Changing them in place neither lays out nor repaints; they
    // show from the next paint on.
    QStringList Title;
    void SetTitle(const QStringList &lines);

    // The bars in display order. The owner may reorder them in place; it must not add or
    // remove any other way than AddBar and ClearBars.
    TBarSeries FBars;

    // Settings read by the next layout; writing them neither lays out nor repaints.
    bool AutoScale = true;
    double Scale = 0.0;
    int BarHeight = 20;
    int BarSpacing = 5;
    int Margin = 10;
    const TImageList *BarGradiantImageList = nullptr;
    int BarGradImageListIndex = -1;

    // Handed to each bar when it is added; later assignments reach only bars added later.
    TBarMouseMoveEvent OnBarMouseMove;
    TBarMouseEvent OnBarMouseDown;
    TBarNotifyEvent OnBarClick;
    TBarNotifyEvent OnBarDblClick;

    // The owner may assign it, but size changes never raise it: the graph answers them itself.
    std::function<void()> OnResize;

    TBar *AddBar(const QString &label, int xOffset, double value, const QByteArray &stringData,
                 const QString &hint, QObject *obj);

    // The old bars vanish and stop raising events at once, and are freed once control is back
    // in the event loop, so a handler of a bar's event may call this.
    void ClearBars();

    // The largest Value, 0.0 for no bars; all-negative values give the largest of them.
    static double GetMaxValue(const TBarSeries &bars);

    void CalculateLayout();

    // The font of the graph's canvas: the owner copies the graph's font() into it to measure
    // labels, a paint leaves the bold title font in it, and the layout takes the title line
    // height from it.
    QFont &CanvasFont() { return FCanvasFont; }
    int CanvasTextWidth(const QString &text) const;

    // Draws the title lines with client as the graph's client area in the painter's
    // coordinates, leaving the title font in CanvasFont().
    void PaintTitle(QPainter &painter, const QRect &client);

    int GraphWidth() const { return FGraphWidth; }
    int TitleHeight() const { return FTitleHeight; }
    double MaxValue() const { return FMaxValue; }
    bool LayoutDirty() const { return FLayoutDirty; }

    // The size the last layout asked for; the vertical policy is fixed, so a resizable scroll
    // area keeps the graph's own height and holds only its width.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double FMaxValue = 0.0;
    bool FMaxValueDirty = true;
    bool FLayoutDirty = true;
    int FGraphWidth = 0;
    int FGraphHeight = 0;
    int FTitleHeight = 20;
    QFont FCanvasFont;
    bool FLayingOut = false;
};
