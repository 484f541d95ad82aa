/*
 * Drives a TBarGraph with mouse events and records every handler call as a string in calls, then
 * compares the list with what each row expects. init() makes a new 426×200 graph before every row
 * and cleanup() destroys it, so no bars or handlers carry over. addBar gives each bar its name as
 * both caption and StringData, which describe() uses to name the sender. perform() aims each
 * gesture at At inside a bar's geometry, and the handlers then receive 7,4, a point relative to
 * that bar. The tests cover which gestures raise which handlers, when handlers are taken, cleared
 * bars, handlers that rebuild the bars, hit testing among 100,000 bars, and cursor and tooltip.
 */
#include "Patience.h"
#include "controls/BarGraph.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>

#include <memory>

// Gesture is a Q_DECLARE_METATYPE type so that it can be a column in the _data tables.
enum class Gesture { Move, Press, RightPress, Click, DoubleClick };
Q_DECLARE_METATYPE(Gesture)

class tst_BarEvents : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eventsReachHandlersWithTheBarAsSender_data();
    void eventsReachHandlersWithTheBarAsSender();
    void handlersAreCopiedWhenTheBarIsAdded_data();
    void handlersAreCopiedWhenTheBarIsAdded();
    void clearedBarRaisesNothing_data();
    void clearedBarRaisesNothing();
    void pressHandlerMayClearAndRecreateTheBars();
    void manyBarsAnswerWhereTheyAre_data();
    void manyBarsAnswerWhereTheyAre();
    void handAndHintOnlyOverABar();

private:
    TBar *addBar(const QByteArray &name);
    void connectRecorders();

    // Held by pointer so that init() and cleanup() can replace the whole graph between rows.
    std::unique_ptr<TBarGraph> graph;
    QStringList calls;
};

namespace {

const QPoint At(7, 4);

// Performs the gesture on the graph at At inside the bar window placed at barTopLeft.
void perform(Gesture gesture, TBarGraph *graph, QPoint barTopLeft)
{
    const QPoint at = barTopLeft + At;
    switch (gesture) {
    case Gesture::Move: {
        // Built by hand so that the move carries Shift with no button pressed.
        QMouseEvent move(QEvent::MouseMove, at, graph->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::ShiftModifier);
        QApplication::sendEvent(graph, &move);
        break;
    }
    case Gesture::Press:
        QTest::mousePress(graph, Qt::LeftButton, Qt::ControlModifier, at);
        // The release is 50 pixels below the press, outside the 20-pixel bar, so the press must
        // not turn into a click.
        QTest::mouseRelease(graph, Qt::LeftButton, Qt::ControlModifier, at + QPoint(0, 50));
        break;
    case Gesture::RightPress:
        QTest::mouseClick(graph, Qt::RightButton, Qt::NoModifier, at);
        break;
    case Gesture::Click:
        QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, at);
        break;
    case Gesture::DoubleClick:
        QTest::mouseDClick(graph, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, at);
        break;
    }
}

QString describe(const char *kind, const TBar *sender)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(kind), QString::fromUtf8(sender->StringData));
}

} // namespace

void tst_BarEvents::init()
{
    graph = std::make_unique<TBarGraph>();
    graph->resize(426, 200);
    calls.clear();
}

void tst_BarEvents::cleanup()
{
    graph.reset();
}

TBar *tst_BarEvents::addBar(const QByteArray &name)
{
    // The bar's value is 1.0, its hint is empty and its name goes into StringData, which
    // describe() reads back.
    return graph->AddBar(QString::fromUtf8(name), 0, 1.0, name, {}, nullptr);
}

void tst_BarEvents::connectRecorders()
{
    // Modifiers and buttons are recorded as integers, so the expected strings in the _data tables
    // are built from the same numbers.
    graph->OnBarMouseMove = [this](TBar *sender, Qt::KeyboardModifiers shift, int x, int y) {
        calls << describe("move", sender) + QStringLiteral(" %1 %2,%3").arg(shift.toInt()).arg(x).arg(y);
    };
    graph->OnBarMouseDown = [this](TBar *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                   int y) {
        calls << describe("down", sender)
                     + QStringLiteral(" %1 %2 %3,%4").arg(int(button)).arg(shift.toInt()).arg(x).arg(y);
    };
    graph->OnBarClick = [this](TBar *sender) { calls << describe("click", sender); };
    graph->OnBarDblClick = [this](TBar *sender) { calls << describe("dblclick", sender); };
}

void tst_BarEvents::eventsReachHandlersWithTheBarAsSender_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QStringList>("expected");

    const QString shift = QString::number(int(Qt::ShiftModifier));
    const QString control = QString::number(int(Qt::ControlModifier));
    QTest::newRow("move without a button")
        << Gesture::Move << QStringList{"move second " + shift + " 7,4"};
    // Button 1 is the left button; because the release happened outside the bar, only the press is
    // recorded.
    QTest::newRow("press released outside is no click")
        << Gesture::Press << QStringList{"down second 1 " + control + " 7,4"};
    QTest::newRow("right button press and release is no click")
        << Gesture::RightPress << QStringList{"down second 2 0 7,4"};
    QTest::newRow("click") << Gesture::Click << QStringList{"down second 1 0 7,4", "click second"};
    // The double click handler is recorded before the press of the second click.
    QTest::newRow("second press of a double click")
        << Gesture::DoubleClick << QStringList{"dblclick second", "down second 1 0 7,4"};
}

void tst_BarEvents::eventsReachHandlersWithTheBarAsSender()
{
    QFETCH(Gesture, gesture);
    QFETCH(QStringList, expected);

    connectRecorders();
    // A first bar comes before the target, so the hit test must pick the second one and not simply
    // the only bar.
    addBar("first");
    TBar *second = addBar("second");
    graph->CalculateLayout();

    perform(gesture, graph.get(), second->geometry().topLeft());
    QCOMPARE(calls, expected);
}

void tst_BarEvents::handlersAreCopiedWhenTheBarIsAdded_data()
{
    QTest::addColumn<Gesture>("gesture");

    QTest::newRow("move") << Gesture::Move;
    QTest::newRow("press") << Gesture::Press;
    QTest::newRow("click") << Gesture::Click;
    QTest::newRow("double click") << Gesture::DoubleClick;
}

void tst_BarEvents::handlersAreCopiedWhenTheBarIsAdded()
{
    QFETCH(Gesture, gesture);

    // The early bar is added before any handler is set and the late one after, so only the late
    // bar may report anything.
    TBar *early = addBar("early");
    connectRecorders();
    TBar *late = addBar("late");
    graph->CalculateLayout();

    perform(gesture, graph.get(), early->geometry().topLeft());
    QCOMPARE(calls, QStringList());
    perform(gesture, graph.get(), late->geometry().topLeft());
    QVERIFY(!calls.isEmpty());
    for (const QString &call : calls)
        QVERIFY2(call.contains(QLatin1String(" late")), qPrintable(call));
}

void tst_BarEvents::clearedBarRaisesNothing_data()
{
    handlersAreCopiedWhenTheBarIsAdded_data();
}

void tst_BarEvents::clearedBarRaisesNothing()
{
    QFETCH(Gesture, gesture);

    connectRecorders();
    // The graph is shown so that events reach a visible widget, as they would after clearing in
    // real use.
    graph->show();
    TBar *bar = addBar("cleared");
    graph->CalculateLayout();
    const QPoint where = bar->geometry().topLeft();
    // The point is saved before ClearBars, so the gesture lands where the cleared bar used to be.
    graph->ClearBars();

    perform(gesture, graph.get(), where);
    QCOMPARE(calls, QStringList());
}

void tst_BarEvents::pressHandlerMayClearAndRecreateTheBars()
{
    int clicks = 0;
    // A click must not be raised for a bar that was cleared while its press was being handled.
    graph->OnBarClick = [&](TBar *) { ++clicks; };
    QList<TBar *> senders;
    graph->OnBarMouseDown = [&](TBar *sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        senders << sender;
        // What a drill-down does: new bars for the next folder, with the window pumping events
        // while it measures. The sender is read after both; the sanitizer build catches a bar
        // freed too early.
        graph->ClearBars();
        for (const char *name : {"x", "y"})
            addBar(QByteArray(name) + sender->StringData);
        QCoreApplication::processEvents();
        QVERIFY(!graph->FBars.items().empty() && graph->FBars[0] != sender);
        calls << QString::fromUtf8(sender->StringData) << QString::number(sender->Value);
    };
    QList<TBar *> oldBars;
    for (const char *name : {"a", "b", "c"})
        oldBars << addBar(name);
    graph->CalculateLayout();

    QTest::mouseClick(graph.get(), Qt::LeftButton, Qt::NoModifier, oldBars[1]->geometry().topLeft() + At);
    // The handler read the old bar's name "b" and its value 1.
    QCOMPARE(calls, (QStringList{"b", "1"}));
    QCOMPARE(clicks, 0);
    // Only the two new bars remain, x and y followed by the sender's name.
    QCOMPARE(graph->FBars.Count(), 2);
    QCOMPARE(graph->FBars[0]->StringData, QByteArray("xb"));
    QCOMPARE(graph->maxValue(), 1.0);

    // New bars get no geometry until a layout runs, so it runs again before the second click.
    graph->CalculateLayout();
    TBar *fresh = graph->FBars[1];
    QTest::mouseClick(graph.get(), Qt::LeftButton, Qt::NoModifier, fresh->geometry().topLeft() + At);
    QCOMPARE(senders.size(), 2);
    QCOMPARE(senders.last(), fresh);
    // The second click hits the new bar "yb", and the handler reads it the same way.
    QCOMPARE(calls.mid(2), (QStringList{"yb", "1"}));
}

void tst_BarEvents::manyBarsAnswerWhereTheyAre_data()
{
    QTest::addColumn<int>("index");

    QTest::newRow("first") << 0;
    QTest::newRow("middle") << 54321;
    QTest::newRow("last") << 99999;
}

void tst_BarEvents::manyBarsAnswerWhereTheyAre()
{
    QFETCH(int, index);

    connectRecorders();
    for (int i = 0; i < 100000; ++i)
        addBar(QByteArray::number(i));
    graph->CalculateLayout();
    const QRect bar = graph->FBars[index]->geometry();
    // Bars stack under the title and margin, one every BarHeight + BarSpacing pixels; index 99,999
    // lies at the far end of that column.
    QCOMPARE(bar.top(), graph->titleHeight() + graph->Margin + index * (graph->BarHeight + graph->BarSpacing));

    perform(Gesture::Click, graph.get(), bar.topLeft());
    const QString name = QString::number(index);
    QCOMPARE(calls, (QStringList{"down " + name + " 1 0 7,4", "click " + name}));

    // The spacing below a bar belongs to no bar.
    calls.clear();
    // Two pixels below the bar's bottom edge lies in the spacing, so no handler fires.
    QTest::mouseClick(graph.get(), Qt::LeftButton, Qt::NoModifier, bar.bottomLeft() + QPoint(7, 2));
    QCOMPARE(calls, QStringList());
}

void tst_BarEvents::handAndHintOnlyOverABar()
{
    graph->Title = {QStringLiteral("Folder")};
    // Only this bar has a hint; the plain bar has none.
    TBar *hinted = graph->AddBar(QStringLiteral("hinted"), 0, 1.0, {}, QStringLiteral("the hint"), nullptr);
    TBar *plain = addBar("plain");
    graph->show();
    // Tooltips and cursor changes need the window to be on screen.
    QVERIFY(QTest::qWaitForWindowExposed(graph.get()));
    graph->CalculateLayout();

    auto hoverAt = [&](QPoint at) {
        QTest::mouseMove(graph.get(), at);
        // A ToolTip help event is sent by hand so that the hint shows without waiting for the
        // hover timer.
        QHelpEvent help(QEvent::ToolTip, at, graph->mapToGlobal(at));
        QApplication::sendEvent(graph.get(), &help);
    };
    hoverAt(hinted->geometry().center());
    QCOMPARE(graph->cursor().shape(), Qt::PointingHandCursor);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), PatienceMs);
    QCOMPARE(QToolTip::text(), QStringLiteral("the hint"));

    // This point lies in the title area, above every bar, so the arrow comes back and the tooltip
    // must close.
    hoverAt(QPoint(graph->Margin + 2, 2));
    QCOMPARE(graph->cursor().shape(), Qt::ArrowCursor);
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), PatienceMs);

    hoverAt(plain->geometry().center());
    QCOMPARE(graph->cursor().shape(), Qt::PointingHandCursor);
    // The plain bar still shows the hand but opens no tooltip, because its hint is empty.
    QVERIFY(!QToolTip::isVisible());
}

// QTEST_MAIN makes the QApplication that widgets and tooltips need.
QTEST_MAIN(tst_BarEvents)
#include "tst_BarEvents.moc"
