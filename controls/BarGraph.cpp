#include "controls/BarGraph.h"

#include "controls/FontHeight.h"
#include "controls/MenuKey.h"
#include "controls/PixelRounding.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// An 11-pixel character height gives the empty graph its design height of 42 pixels.
constexpr int InitialCanvasFontHeight = -11;

constexpr long double TitleFontGrowth = 1.2L;

const QColor BarColour(166, 202, 240);

// A hint stays while the mouse rests on its bar.
constexpr int HintShownMs = 2147483647;

} // namespace

// Counts the bar handlers that are running, so that bars cleared by one of them outlive it.
class TBarGraph::Dispatch
{
public:
    explicit Dispatch(TBarGraph &graph)
        : m_graph(graph)
    {
        ++m_graph.m_dispatchDepth;
    }
    ~Dispatch()
    {
        if (--m_graph.m_dispatchDepth > 0)
            return;
        for (TBar *bar : m_graph.m_retired)
            delete bar;
        m_graph.m_retired.clear();
    }
    Dispatch(const Dispatch &) = delete;
    Dispatch &operator=(const Dispatch &) = delete;

private:
    TBarGraph &m_graph;
};

TBarGraph::TBarGraph(QWidget *parent)
    : QWidget(parent)
    , m_canvasFont(font())
{
    setFontHeight(m_canvasFont, InitialCanvasFontHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Mouse moves are raised with no button held, too.
    setMouseTracking(true);
    // Tab reaches the bars, and a click focuses the bar it lands on.
    setFocusPolicy(Qt::StrongFocus);
}

TBarGraph::~TBarGraph()
{
    for (TBar *bar : FBars.items())
        delete bar;
    for (TBar *bar : m_retired)
        delete bar;
}

void TBarGraph::setTitle(const QStringList &lines)
{
    Title = lines;
}

TBar *TBarGraph::AddBar(const QString &label, int xOffset, double value, const QByteArray &stringData,
                        const QString &hint, QObject *obj)
{
    auto *bar = new TBar(this);
    FBars.Add(bar);
    bar->Value = value;
    bar->XOffset = xOffset;
    bar->BarLabel = label;
    bar->StringData = stringData;
    bar->Obj = obj;
    bar->m_canvasFont = font();
    bar->Colour = BarColour;
    bar->m_hint = hint;
    bar->m_onMouseMove = OnBarMouseMove;
    bar->m_onMouseDown = OnBarMouseDown;
    bar->m_onClick = OnBarClick;
    bar->m_onDblClick = OnBarDblClick;
    if (value > FMaxValue)
        FMaxValue = value;
    FLayoutDirty = true;
    update();
    return bar;
}

void TBarGraph::ClearBars()
{
    std::vector<TBar *> &bars = FBars.items();
    if (m_dispatchDepth > 0)
        m_retired.insert(m_retired.end(), bars.begin(), bars.end());
    else
        for (TBar *bar : bars)
            delete bar;
    FBars.Clear();
    m_grabbed = nullptr;
    m_focusBar = nullptr;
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
    if (FullScale > 0.0)
        FMaxValue = std::max(FMaxValue, FullScale);
    if (AutoScale) {
        const int available = width() - 2 * Margin;
        if (FMaxValue != 0.0) {
            Scale = static_cast<double>(available / static_cast<long double>(FMaxValue));
        } else {
            FMaxValue = 1.0;
            Scale = available;
        }
    }
    // The title's height is taken from whatever font the canvas holds now, not from the title
    // font: the bold title font once a paint has run, the control font once labelWidth() has
    // measured with it, the initial 11-pixel font before either. So a layout right after the
    // owner measured its labels places the bars a few pixels higher than one after a paint.
    FTitleHeight = std::abs((static_cast<int>(Title.size()) + 1) * fontHeight(m_canvasFont));

    const long double span = static_cast<long double>(FMaxValue) * Scale;
    m_barPitch = BarHeight + BarSpacing;
    m_barsTop = FTitleHeight + Margin;
    FGraphWidth = ceilToInt(span) + 2 * Margin;
    m_graphHeight = m_barPitch * FBars.Count() + 2 * Margin + FTitleHeight;
    updateGeometry();
    {
        // A parent that holds the width answers the new bounds with a resize of its own while
        // they are being set; laying out again in there would only chase it.
        const QScopedValueRollback<bool> guard(m_layingOut, true);
        setGeometry(QRect(geometry().topLeft(), QSize(FGraphWidth, m_graphHeight)));
    }

    // Every bar window is as wide as the largest bar, so labels line up past short bars.
    const int windowWidth = roundHalfEven(span);
    for (int i = 0; i < FBars.Count(); ++i) {
        TBar *bar = FBars[i];
        bar->m_geometry = QRect(Margin + 1, m_barsTop + i * m_barPitch, windowWidth, BarHeight);
        bar->FBarWidth = roundHalfEven(static_cast<long double>(bar->Value) * Scale);
    }
    FLayoutDirty = false;
    update();
}

int TBarGraph::labelWidth(const QString &text)
{
    m_canvasFont = font();
    return QFontMetrics(m_canvasFont, this).horizontalAdvance(text);
}

void TBarGraph::paintTitle(QPainter &painter, const QRect &client)
{
    m_canvasFont = font();
    setFontHeight(m_canvasFont, roundHalfEven(fontHeight(m_canvasFont) * TitleFontGrowth));
    m_canvasFont.setBold(true);

    painter.save();
    painter.setClipRect(client, Qt::IntersectClip);
    painter.setFont(m_canvasFont);
    // The graph stands on its parent's base colour, white in a light theme.
    painter.setPen(palette().color(QPalette::Text));
    const QColor cell = palette().color(QPalette::Base);
    const QFontMetrics metrics = painter.fontMetrics();
    int y = Margin / 2;
    for (const QString &whole : Title) {
        const QString line = metrics.elidedText(whole, Qt::ElideRight, std::max(0, client.width() - 2 * Margin));
        const QPoint topLeft(client.left() + Margin, client.top() + y);
        painter.fillRect(QRect(topLeft, QSize(metrics.horizontalAdvance(line), metrics.height())), cell);
        painter.drawText(topLeft + QPoint(0, metrics.ascent()), line);
        y += metrics.height();
    }
    painter.restore();
}

QString TBarGraph::titleHintAt(const QPoint &pos) const
{
    QFont titleFont = font();
    setFontHeight(titleFont, roundHalfEven(fontHeight(titleFont) * TitleFontGrowth));
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont, this);
    const int row = pos.y() - Margin / 2;
    if (row < 0 || metrics.height() <= 0)
        return {};
    const QString line = Title.value(row / metrics.height());
    if (line.isEmpty() || metrics.horizontalAdvance(line) <= std::max(0, width() - 2 * Margin))
        return {};
    return line;
}

std::pair<int, int> TBarGraph::barsBetween(int top, int bottom) const
{
    // Floor division: rows above the first bar give a negative index.
    auto indexAt = [this](int y) {
        const int offset = y - m_barsTop;
        return offset >= 0 ? offset / m_barPitch : -((-offset + m_barPitch - 1) / m_barPitch);
    };
    if (m_barPitch <= 0)
        return {0, FBars.Count() - 1};
    return {std::max(indexAt(top), 0), std::min(indexAt(bottom), FBars.Count() - 1)};
}

TBar *TBarGraph::barAt(const QPoint &pos) const
{
    const auto [first, last] = barsBetween(pos.y(), pos.y());
    for (int i = first; i <= last; ++i) {
        TBar *bar = FBars[i];
        if (bar->m_geometry.contains(pos))
            return bar;
    }
    return nullptr;
}

QSize TBarGraph::sizeHint() const
{
    return QSize(FGraphWidth, m_graphHeight);
}

void TBarGraph::paintEvent(QPaintEvent *event)
{
    if (FLayoutDirty)
        CalculateLayout();
    QPainter painter(this);
    paintTitle(painter, rect());
    const QRect exposed = event->rect();
    const auto [first, last] = barsBetween(exposed.top(), exposed.bottom());
    for (int i = first; i <= last; ++i) {
        TBar *bar = FBars[i];
        if (bar->m_geometry.intersects(exposed))
            bar->Paint(painter, bar->m_geometry);
    }
}

void TBarGraph::resizeEvent(QResizeEvent *)
{
    // Rounding the largest bar up can leave the width one pixel off what the layout asked for;
    // that difference alone does not call for a new layout.
    if (!m_layingOut && std::abs(FGraphWidth - width()) > 1)
        CalculateLayout();
}

bool TBarGraph::event(QEvent *event)
{
    // The graph is as tall as its bars; a scroll area shows the rest of its view empty below
    // them, and a right click there is one on the graph's empty area.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const TBar *bar = barAt(help->pos());
    const QString hint = bar ? bar->toolTip() : titleHintAt(help->pos());
    if (!hint.isEmpty()) {
        QToolTip::showText(help->globalPos(), hint, this, bar ? bar->m_geometry : QRect(), HintShownMs);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void TBarGraph::showHandOver(const TBar *bar)
{
    if ((bar != nullptr) == m_handShown)
        return;
    m_handShown = bar != nullptr;
    if (m_handShown)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TBarGraph::raiseMouseDown(TBar *bar, const QMouseEvent *event)
{
    if (!bar->m_onMouseDown)
        return;
    const QPoint at = event->position().toPoint() - bar->m_geometry.topLeft();
    const Dispatch dispatch(*this);
    bar->m_onMouseDown(bar, event->button(), event->modifiers(), at.x(), at.y());
}

void TBarGraph::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    showHandOver(barAt(pos));
    // With a button held the pressed bar has the mouse, wherever it goes.
    TBar *bar = event->buttons() != Qt::NoButton ? m_grabbed : barAt(pos);
    if (!bar || !bar->m_onMouseMove)
        return;
    const QPoint at = pos - bar->m_geometry.topLeft();
    const Dispatch dispatch(*this);
    bar->m_onMouseMove(bar, event->modifiers(), at.x(), at.y());
}

TBar *TBarGraph::grabOnPress(const QMouseEvent *event)
{
    TBar *bar = barAt(event->position().toPoint());
    // The first button pressed decides which bar has the mouse until all are released.
    if (event->buttons() == event->button()) {
        m_grabbed = bar;
        m_clicked = false;
    }
    return bar && bar == m_grabbed ? bar : nullptr;
}

void TBarGraph::mousePressEvent(QMouseEvent *event)
{
    TBar *bar = grabOnPress(event);
    if (event->button() == Qt::RightButton)
        m_rightPressOnBar = bar != nullptr;
    if (!bar)
        return;
    m_focusBar = bar;
    if (event->button() == Qt::LeftButton)
        m_clicked = true;
    raiseMouseDown(bar, event);
}

void TBarGraph::mouseReleaseEvent(QMouseEvent *event)
{
    TBar *bar = m_grabbed;
    // A click is a left press and release both on the same bar; the release of a double click's
    // second press is not one.
    const bool click = bar && event->button() == Qt::LeftButton && m_clicked
                       && bar->m_geometry.contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_clicked = false;
    if (event->buttons() == Qt::NoButton)
        m_grabbed = nullptr;
    if (!click || !bar->m_onClick)
        return;
    const Dispatch dispatch(*this);
    bar->m_onClick(bar);
}

void TBarGraph::mouseDoubleClickEvent(QMouseEvent *event)
{
    TBar *bar = grabOnPress(event);
    if (!bar)
        return;
    // The second press of a double click is a mouse-down too, raised after the double click,
    // unless the double click's handler cleared the bars.
    const Dispatch dispatch(*this);
    if (event->button() == Qt::LeftButton && bar->m_onDblClick)
        bar->m_onDblClick(bar);
    if (m_grabbed == bar)
        raiseMouseDown(bar, event);
}

void TBarGraph::leaveEvent(QEvent *)
{
    showHandOver(nullptr);
}

void TBarGraph::focusBar(TBar *bar)
{
    m_focusBar = bar;
    setFocus(Qt::OtherFocusReason);
    update();
}

void TBarGraph::setFocusedBar(TBar *bar)
{
    m_focusBar = bar;
    if (hasFocus())
        scrollToBar(bar);
    update();
}

void TBarGraph::focusInEvent(QFocusEvent *event)
{
    if (!m_focusBar && FBars.Count() > 0) {
        m_focusBar = FBars[0];
        // A click focuses the bar it lands on; the keys find the first bar in view.
        if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
            scrollToBar(m_focusBar);
    }
    update();
}

void TBarGraph::focusOutEvent(QFocusEvent *)
{
    update();
}

void TBarGraph::raiseContextMenu(TBar *bar, const QPoint &globalPos)
{
    if (!OnContextMenu)
        return;
    const Dispatch dispatch(*this);
    OnContextMenu(bar, globalPos);
}

void TBarGraph::raiseKeyboardContextMenu()
{
    TBar *bar = hasFocus() ? m_focusBar : nullptr;
    const QPoint at = bar ? bar->m_geometry.topLeft() + QPoint(bar->XOffset, bar->m_geometry.height() / 2)
                          : QPoint(Margin, FTitleHeight / 2);
    raiseContextMenu(bar, mapToGlobal(at));
}

bool TBarGraph::eventFilter(QObject *watched, QEvent *event)
{
    // The graph's own context menu events do not reach here: it takes them all.
    if (watched != parentWidget() || event->type() != QEvent::ContextMenu || !scrollingArea())
        return QWidget::eventFilter(watched, event);
    const auto *menu = static_cast<QContextMenuEvent *>(event);
    if (menu->reason() != QContextMenuEvent::Mouse)
        return false;
    raiseContextMenu(nullptr, menu->globalPos());
    return true;
}

void TBarGraph::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Mouse) {
        raiseKeyboardContextMenu();
        return;
    }
    // A right press on a bar has drilled down already, and the bars under the mouse may be new.
    if (std::exchange(m_rightPressOnBar, false) || barAt(event->pos()))
        return;
    raiseContextMenu(nullptr, event->globalPos());
}

TBar *TBarGraph::barForKey(int key) const
{
    const std::vector<TBar *> &bars = FBars.items();
    if (bars.empty())
        return nullptr;
    const auto at = std::find(bars.begin(), bars.end(), m_focusBar);
    const int current = at == bars.end() ? 0 : static_cast<int>(at - bars.begin());
    const int last = static_cast<int>(bars.size()) - 1;
    const int page = std::max(1, visibleRegion().boundingRect().height() / std::max(1, m_barPitch) - 1);
    int next = current;
    switch (key) {
    case Qt::Key_Up: next = current - 1; break;
    case Qt::Key_Down: next = current + 1; break;
    case Qt::Key_PageUp: next = current - page; break;
    case Qt::Key_PageDown: next = current + page; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = last; break;
    default: return nullptr;
    }
    return bars[static_cast<std::size_t>(std::clamp(next, 0, last))];
}

QScrollArea *TBarGraph::scrollingArea() const
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (area && area->widget() == this)
            return area;
    }
    return nullptr;
}

void TBarGraph::scrollToBar(const TBar *bar)
{
    if (FLayoutDirty)
        CalculateLayout();
    if (QScrollArea *area = scrollingArea()) {
        const QRect bounds = bar->m_geometry;
        area->ensureVisible(bounds.left(), bounds.center().y(), 0, bounds.height() / 2 + BarSpacing);
    }
}

void TBarGraph::wheelEvent(QWheelEvent *event)
{
    // A notch of the wheel (120 eighths of a degree) moves by one bar; touchpads, which say
    // how far in pixels, and a wheel with a key held keep the scroll area's own way.
    QScrollArea *area = scrollingArea();
    const int eighths = event->angleDelta().y();
    if (!area || !event->pixelDelta().isNull() || eighths == 0 || event->modifiers() != Qt::NoModifier) {
        event->ignore();
        return;
    }
    QScrollBar *scroll = area->verticalScrollBar();
    scroll->setValue(scroll->value() - eighths * m_barPitch / 120);
    event->accept();
}

void TBarGraph::raiseKeyboardClick(TBar *bar)
{
    const Dispatch dispatch(*this);
    const QPoint centre = bar->rect().center();
    if (bar->m_onMouseDown)
        bar->m_onMouseDown(bar, Qt::NoButton, Qt::NoModifier, centre.x(), centre.y());
    // A handler that cleared the bars has taken this one's focus away with them.
    if (m_focusBar == bar && bar->m_onClick)
        bar->m_onClick(bar);
}

void TBarGraph::keyPressEvent(QKeyEvent *event)
{
    if (isMenuKey(*event)) {
        raiseKeyboardContextMenu();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_focusBar) {
        raiseKeyboardClick(m_focusBar);
        return;
    }
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::KeyboardModifiers();
    TBar *next = plain ? barForKey(event->key()) : nullptr;
    if (!next) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_focusBar = next;
    scrollToBar(next);
    update();
}
