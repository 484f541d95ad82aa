#pragma once

#include "controls/BarEvents.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class TBarGraph;

// One bar of a TBarGraph: the gradient stretched to its value with a label over it. A bar is not
// a widget of its own, so that a graph of a hundred thousand bars stays cheap: the graph lays it
// out, paints it when it is in view and raises its mouse events with the bar as sender. Only the
// graph creates, lays out and frees bars.
class TBar
{
public:
    TBar(const TBar &) = delete;
    TBar &operator=(const TBar &) = delete;

    // Data of the caller. Writing them neither lays out nor repaints.
    QString BarLabel;
    double Value = 0.0;
    QByteArray StringData;
    QObject *Obj = nullptr;
    QColor Colour;
    int XOffset = 0;

    TBarGraph *graph() const { return FGraph; }

    // Painted length, Round(Value * Scale) as of the last layout; 0 before the first.
    int barWidth() const { return FBarWidth; }

    // The bar's window in the graph's pixels as of the last layout; empty at 0, 0 before the
    // first. Event coordinates are relative to its top-left corner.
    QRect geometry() const { return m_geometry; }
    QRect rect() const { return QRect(QPoint(0, 0), m_geometry.size()); }

    // The hint shown over the bar: the whole label when it does not fit the bar's window, then
    // the hint text it was added with.
    QString toolTip() const;
    // The label as drawn in the bar's window at the last layout, ended with "…" when it does not
    // fit; the whole label before the first layout.
    QString shownLabel() const;

    // A bar has the input focus when its graph has it and the bar was the last one focused.
    bool hasFocus() const;
    void setFocus();

    // Draws the bar with client as its client area in the painter's coordinates: the gradient
    // over barWidth() pixels, a silver frame and the label. Draws nothing at all unless the
    // graph's image list holds the gradient image.
    void Paint(QPainter &painter, const QRect &client);

    // The top of a label text of the given height: centred and truncated toward zero, so a text
    // taller than the bar starts above it.
    static int labelTop(int barHeight, int textHeight);

private:
    friend class TBarGraph;

    explicit TBar(TBarGraph *graph);
    ~TBar() = default;

    TBarGraph *const FGraph;
    int FBarWidth = 0;
    QRect m_geometry;
    QString m_hint;
    QFont m_canvasFont;
    TBarMouseMoveEvent m_onMouseMove;
    TBarMouseEvent m_onMouseDown;
    TBarNotifyEvent m_onClick;
    TBarNotifyEvent m_onDblClick;
};
