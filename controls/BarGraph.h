#pragma once

#include "controls/Bar.h"
#include "controls/BarEvents.h"
#include "controls/BarSeries.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;
class QScrollArea;
class TImageList;

// Bold title lines over a vertical stack of horizontal bars, one TBar per data item. The layout
// (scale, the graph's own height, each bar's bounds) is computed lazily at the next paint, so
// adding any number of bars and reordering FBars afterwards cost one layout. Only the bars in
// view are painted and hit-tested, so the cost of a paint or a mouse event does not grow with
// the number of bars.
class TBarGraph : public QWidget
{
    Q_OBJECT

public:
    explicit TBarGraph(QWidget *parent = nullptr);
    ~TBarGraph() override;

    // Title lines, top to bottom. Changing them in place neither lays out nor repaints; they
    // show from the next paint on.
    QStringList Title;
    void setTitle(const QStringList &lines);

    // The bars in display order. The owner may reorder them in place; it must not add or
    // remove any other way than AddBar and ClearBars.
    TBarSeries FBars;

    // Settings read by the next layout; writing them neither lays out nor repaints.
    bool AutoScale = true;
    double Scale = 0.0;
    // When above 0, the value that spans the whole width with AutoScale, so that bars show shares
    // of a whole (1.0 for fractions) rather than of the largest bar.
    double FullScale = 0.0;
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

    // Raised by the menu key or Shift+F10 with the focused bar (null when no bar has the focus)
    // and by a right click on the title or the empty area (null), which goes on below the graph
    // in the view of a scroll area that holds it. A right press on a bar raises only
    // OnBarMouseDown, as any press on a bar does.
    TBarContextEvent OnContextMenu;

    // The owner may assign it, but size changes never raise it: the graph answers them itself.
    std::function<void()> OnResize;

    TBar *AddBar(const QString &label, int xOffset, double value, const QByteArray &stringData,
                 const QString &hint, QObject *obj);

    // The old bars vanish and stop raising events at once. A handler of a bar's event may call
    // this: its sender stays valid until the event has been handled, nested event loops
    // included.
    void ClearBars();

    // The largest Value, 0.0 for no bars; all-negative values give the largest of them.
    static double GetMaxValue(const TBarSeries &bars);

    void CalculateLayout();

    // The width of a bar label drawn in the graph's font.
    int labelWidth(const QString &text);

    // Draws the title lines with client as the graph's client area in the painter's
    // coordinates.
    void paintTitle(QPainter &painter, const QRect &client);

    int graphWidth() const { return FGraphWidth; }
    int titleHeight() const { return FTitleHeight; }
    double maxValue() const { return FMaxValue; }
    bool layoutDirty() const { return FLayoutDirty; }

    // The bar under pos, in the graph's pixels, as the last layout placed it; null for none.
    TBar *barAt(const QPoint &pos) const;

    // The bar that has, or gets, the input focus when the graph has it; null without bars.
    TBar *focusedBar() const { return m_focusBar; }
    // Makes bar, one of FBars, the focused bar, scrolled into view when the graph has the focus.
    void setFocusedBar(TBar *bar);

    // The size the last layout asked for; the vertical policy is fixed, so a resizable scroll
    // area keeps the graph's own height and holds only its width.
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    friend class TBar;
    class Dispatch;

    void focusBar(TBar *bar);
    // The range of indexes whose bars may meet the rows top to bottom, as the last layout
    // placed them; empty when first > last.
    std::pair<int, int> barsBetween(int top, int bottom) const;
    // The bar that a press goes to, or null; the first button pressed grabs the mouse for it.
    TBar *grabOnPress(const QMouseEvent *event);
    void raiseMouseDown(TBar *bar, const QMouseEvent *event);
    void showHandOver(const TBar *bar);
    // The whole title line at pos when it is drawn cut short; empty otherwise.
    QString titleHintAt(const QPoint &pos) const;
    void raiseContextMenu(TBar *bar, const QPoint &globalPos);
    void raiseKeyboardContextMenu();
    // The bar a key moves the focus to, or null when the key moves nothing.
    TBar *barForKey(int key) const;
    // The scroll area that holds the graph, or null.
    QScrollArea *scrollingArea() const;
    void scrollToBar(const TBar *bar);
    // Raises what a click raises: the mouse-down, then the click while the bar still stands.
    void raiseKeyboardClick(TBar *bar);

    double FMaxValue = 0.0;
    bool FMaxValueDirty = true;
    bool FLayoutDirty = true;
    int FGraphWidth = 0;
    int FTitleHeight = 20;
    int m_graphHeight = 0;
    int m_barsTop = 0;
    int m_barPitch = 1;
    QFont m_canvasFont;
    bool m_layingOut = false;

    // Bars cleared while a bar's handler runs are freed once the outermost handler returns.
    int m_dispatchDepth = 0;
    std::vector<TBar *> m_retired;
    // The bar under the button that was pressed: it gets the moves and the release, as a
    // pressed widget grabs the mouse.
    TBar *m_grabbed = nullptr;
    bool m_clicked = false;
    // The last right press went to a bar: the context menu event that follows it is not ours.
    bool m_rightPressOnBar = false;
    TBar *m_focusBar = nullptr;
    bool m_handShown = false;
};
