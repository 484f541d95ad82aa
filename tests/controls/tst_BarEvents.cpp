#include "controls/BarGraph.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <memory>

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

private:
    TBar *addBar(const QByteArray &name);
    void connectRecorders();

    std::unique_ptr<TBarGraph> graph;
    QStringList calls;
};

namespace {

const QPoint At(7, 4);

void perform(Gesture gesture, TBar *bar)
{
    switch (gesture) {
    case Gesture::Move: {
        QMouseEvent move(QEvent::MouseMove, At, bar->mapToGlobal(At), Qt::NoButton, Qt::NoButton,
                         Qt::ShiftModifier);
        QApplication::sendEvent(bar, &move);
        break;
    }
    case Gesture::Press:
        QTest::mousePress(bar, Qt::LeftButton, Qt::ControlModifier, At);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::ControlModifier, At + QPoint(0, 50));
        break;
    case Gesture::RightPress:
        QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, At);
        break;
    case Gesture::Click:
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, At);
        break;
    case Gesture::DoubleClick:
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, At);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, At);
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
    return graph->AddBar(QString::fromUtf8(name), 0, 1.0, name, {}, nullptr);
}

void tst_BarEvents::connectRecorders()
{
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
    QTest::newRow("press released outside is no click")
        << Gesture::Press << QStringList{"down second 1 " + control + " 7,4"};
    QTest::newRow("right button press and release is no click")
        << Gesture::RightPress << QStringList{"down second 2 0 7,4"};
    QTest::newRow("click") << Gesture::Click << QStringList{"down second 1 0 7,4", "click second"};
    QTest::newRow("second press of a double click")
        << Gesture::DoubleClick << QStringList{"dblclick second", "down second 1 0 7,4"};
}

void tst_BarEvents::eventsReachHandlersWithTheBarAsSender()
{
    QFETCH(Gesture, gesture);
    QFETCH(QStringList, expected);

    connectRecorders();
    addBar("first");
    TBar *second = addBar("second");
    graph->CalculateLayout();

    perform(gesture, second);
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

    TBar *early = addBar("early");
    connectRecorders();
    TBar *late = addBar("late");
    graph->CalculateLayout();

    perform(gesture, early);
    QCOMPARE(calls, QStringList());
    perform(gesture, late);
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
    graph->show();
    QPointer<TBar> bar = addBar("cleared");
    graph->CalculateLayout();
    graph->ClearBars();

    QVERIFY(bar);
    QVERIFY(bar->isHidden());
    perform(gesture, bar);
    QCOMPARE(calls, QStringList());

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!bar);
}

void tst_BarEvents::pressHandlerMayClearAndRecreateTheBars()
{
    int clicks = 0;
    graph->OnBarClick = [&](TBar *) { ++clicks; };
    QList<QPointer<TBar>> senders;
    graph->OnBarMouseDown = [&](TBar *sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        senders << sender;
        // What a drill-down does: new bars for the next folder, with the window pumping events
        // while it measures.
        graph->ClearBars();
        for (const char *name : {"x", "y"})
            addBar(QByteArray(name) + sender->StringData);
        QCoreApplication::processEvents();
        QVERIFY(sender->isHidden());
        calls << QString::fromUtf8(sender->StringData) << QString::number(sender->Value);
    };
    QList<QPointer<TBar>> oldBars;
    for (const char *name : {"a", "b", "c"})
        oldBars << addBar(name);
    graph->CalculateLayout();

    QTest::mouseClick(oldBars[1], Qt::LeftButton, Qt::NoModifier, At);
    QCOMPARE(calls, (QStringList{"b", "1"}));
    QCOMPARE(clicks, 0);
    QCOMPARE(graph->FBars.Count(), 2);
    QCOMPARE(graph->FBars[0]->StringData, QByteArray("xb"));
    QCOMPARE(graph->MaxValue(), 1.0);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<TBar> &old : oldBars)
        QVERIFY(!old);

    graph->CalculateLayout();
    TBar *fresh = graph->FBars[1];
    QTest::mouseClick(fresh, Qt::LeftButton, Qt::NoModifier, At);
    QCOMPARE(senders.size(), 2);
    QCOMPARE(senders.last().data(), fresh);
    QCOMPARE(calls.mid(2), (QStringList{"yb", "1"}));
}

QTEST_MAIN(tst_BarEvents)
#include "tst_BarEvents.moc"
