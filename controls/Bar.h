#pragma once

#include "controls/BarEvents.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;
class TBarGraph;

// One bar of a TBarGraph: a child widget that paints the gradient stretched to its value with a
// label over it and raises its own mouse events. Only the graph creates, lays out and retires
// bars.
class TBar : public QWidget
{
    Q_OBJECT

public:
    // Data of the caller. Writing them neither lays out nor repaints.
    QString BarLabel;
    double Value = 0.0;
    QByteArray StringData;
    QObject *Obj = nullptr;
    QColor Colour;
    int XOffset = 0;

    TBarGraph *Graph() const { return FGraph; }

    // Painted length, Round(Value * Scale) as of the last layout; 0 before the first.
    int BarWidth() const { return FBarWidth; }

    // Draws the bar with client as its client area in the painter's coordinates: the gradient
    // over BarWidth() pixels, a silver frame and the label. Draws nothing at all unless the
    // graph's image list holds the gradient image.
    void Paint(QPainter &painter, const QRect &client);

    // The top of a label text of the given height: centred and truncated toward zero, so a text
    // taller than the bar starts above it.
    static int LabelTop(int barHeight, int textHeight);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class TBarGraph;

    explicit TBar(TBarGraph *graph);

    // Takes the bar out of service for good: hidden at once, no events raised from now on, and
    // freed only once control is back in the event loop, because the bar may be the sender
    // whose handler is running.
    void Retire();

    void RaiseMouseDown(const QMouseEvent *event);

    TBarGraph *const FGraph;
    int FBarWidth = 0;
    QFont FCanvasFont;
    TBarMouseMoveEvent FOnMouseMove;
    TBarMouseEvent FOnMouseDown;
    TBarNotifyEvent FOnClick;
    TBarNotifyEvent FOnDblClick;
    bool FClicked = false;
    bool FRetired = false;
};
