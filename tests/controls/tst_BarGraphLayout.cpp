/*
 * Checks the numbers TBarGraph's layout produces, such as Scale, title height, bar rectangles and
 * painted widths, and when the layout runs at all. A fixed 12-pixel font keeps text metrics the
 * same on every machine. The expected values follow a few rules: Scale is the width less 20
 * divided by the largest value (426 gives 406 for a maximum of 1), bars are 20 pixels high and
 * start 25 pixels apart, and painted widths round half to even. AddBar only marks the layout
 * dirty, so each test calls CalculateLayout before it reads the geometry.
 */
#include "controls/BarGraph.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <stdexcept>

using Values = QList<double>;
using Widths = QList<int>;

class tst_BarGraphLayout : public QObject
{
    Q_OBJECT

private slots:
    void emptyDesignTimeGraph();
    void barWidths_data();
    void barWidths();
    void zeroMaximumStaysOneUntilCleared();
    void addBarDefersLayout();
    void titleHeight_data();
    void titleHeight();
    void barsShowInTheOrderAdded();
    void sizeChange_data();
    void sizeChange();
    void unrepresentableWidthThrows();
};

namespace {

QFont twelvePixelFont()
{
    // A pixel size, not a point size, keeps the heights independent of screen DPI.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    return font;
}

} // namespace

void tst_BarGraphLayout::emptyDesignTimeGraph()
{
    TBarGraph graph;
    graph.resize(426, 42);
    graph.Title = {QStringLiteral("Double click a location on the left")};
    graph.CalculateLayout();

    QCOMPARE(graph.maxValue(), 1.0);
    // With no bars the maximum stays 1.0, so Scale is 426 − 20 = 406.
    QCOMPARE(graph.Scale, 406.0);
    // One title line takes 22 pixels here; the titleHeight rows show heights that fit line height
    // × (lines + 1).
    QCOMPARE(graph.titleHeight(), 22);
    QCOMPARE(graph.graphWidth(), 426);
    QCOMPARE(graph.size(), QSize(426, 42));
    QVERIFY(!graph.layoutDirty());
}

void tst_BarGraphLayout::barWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<Values>("values");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<Widths>("painted");
    QTest::addColumn<double>("fullScale");

    // Width 25 leaves 5 pixels for a maximum of 2, so Scale is 2.5; the bar of 1 gets 2.5, which
    // rounds down to 2.
    QTest::newRow("2.5 rounds down to even") << 25 << Values{2, 1} << 2.5 << 5 << Widths{5, 2} << 0.0;
    // 27 leaves 7 pixels, Scale 3.5, and the bar of 1 gets 3.5, which rounds up to 4.
    QTest::newRow("3.5 rounds up to even") << 27 << Values{2, 1} << 3.5 << 7 << Widths{7, 4} << 0.0;
    // All zero leaves the maximum at 1, so Scale is 406 and every painted width is 0.
    QTest::newRow("all zero spans the available width") << 426 << Values{0, 0, 0} << 406.0 << 406
                                                       << Widths{0, 0, 0} << 0.0;
    // The largest of −2 and −1 is −1, so Scale is 406 / −1 = −406 and the widths are −2 × −406 =
    // 812 and 406.
    QTest::newRow("all negative scales by the largest") << 426 << Values{-2, -1} << -406.0 << 406
                                                        << Widths{812, 406} << 0.0;
    // A FullScale of 1 gives Scale 406; 0.25 × 406 = 101.5, which rounds to the even 102.
    QTest::newRow("shares of a full scale") << 426 << Values{0.5, 0.25} << 406.0 << 406 << Widths{203, 102} << 1.0;
    // A value of 2 is above FullScale 1, so the largest value is used instead: Scale is 406 / 2 =
    // 203.
    QTest::newRow("a bar beyond the full scale spans the width") << 426 << Values{2, 1} << 203.0 << 406
                                                                 << Widths{406, 203} << 1.0;
}

void tst_BarGraphLayout::barWidths()
{
    QFETCH(int, width);
    QFETCH(Values, values);
    QFETCH(double, scale);
    QFETCH(int, windowWidth);
    QFETCH(Widths, painted);
    QFETCH(double, fullScale);

    TBarGraph graph;
    graph.FullScale = fullScale;
    graph.resize(width, 100);
    graph.setFont(twelvePixelFont());
    // Measuring a label leaves the 12-pixel font on the canvas, so a title line is 12 pixels and
    // the height is 12 × 2 = 24.
    graph.labelWidth(QStringLiteral("label"));
    graph.Title = {QStringLiteral("one")};
    for (double value : values)
        graph.AddBar(QStringLiteral("label"), 0, value, {}, {}, nullptr);
    graph.CalculateLayout();

    QCOMPARE(graph.Scale, scale);
    const int titleHeight = 24;
    QCOMPARE(graph.titleHeight(), titleHeight);
    // Each bar adds 25 pixels, and 20 more are the margins above and below the bars.
    QCOMPARE(graph.height(), 25 * int(values.size()) + 20 + titleHeight);
    for (int i = 0; i < graph.FBars.Count(); ++i) {
        const TBar *bar = graph.FBars[i];
        QCOMPARE(bar->geometry(), QRect(11, titleHeight + 10 + 25 * i, windowWidth, 20));
        QCOMPARE(bar->barWidth(), painted[i]);
    }
}

void tst_BarGraphLayout::zeroMaximumStaysOneUntilCleared()
{
    TBarGraph graph;
    graph.resize(426, 100);
    graph.AddBar(QStringLiteral("empty"), 0, 0.0, {}, {}, nullptr);
    graph.CalculateLayout();
    QCOMPARE(graph.maxValue(), 1.0);

    // Added without clearing, a smaller value is measured against the 1.0 left by the layout.
    TBar *half = graph.AddBar(QStringLiteral("half"), 0, 0.5, {}, {}, nullptr);
    graph.CalculateLayout();
    QCOMPARE(half->barWidth(), 203);

    graph.ClearBars();
    half = graph.AddBar(QStringLiteral("half"), 0, 0.5, {}, {}, nullptr);
    graph.CalculateLayout();
    // After clearing, the maximum comes from the new bar alone, so 0.5 fills all 406 pixels.
    QCOMPARE(graph.maxValue(), 0.5);
    QCOMPARE(half->barWidth(), 406);
}

void tst_BarGraphLayout::addBarDefersLayout()
{
    TBarGraph graph;
    graph.resize(426, 100);
    graph.CalculateLayout();
    const QSize laidOut = graph.size();

    TBar *bar = graph.AddBar(QStringLiteral("label"), 0, 5.0, {}, {}, nullptr);
    QVERIFY(graph.layoutDirty());
    QCOMPARE(graph.size(), laidOut);
    QCOMPARE(bar->geometry(), QRect(0, 0, 0, 0));
    QCOMPARE(bar->barWidth(), 0);
    // AddBar updates the maximum at once even though the geometry waits for the layout.
    QCOMPARE(graph.maxValue(), 5.0);

    graph.ClearBars();
    QVERIFY(graph.layoutDirty());
    // Clearing resets the maximum to 0; only a layout turns a zero maximum into 1.
    QCOMPARE(graph.maxValue(), 0.0);
    QCOMPARE(graph.FBars.Count(), 0);
}

void tst_BarGraphLayout::titleHeight_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("canvas");
    QTest::addColumn<int>("titleHeight");

    QTest::newRow("initial canvas font, one line") << 1 << "initial" << 22;
    QTest::newRow("no title lines") << 0 << "initial" << 11;
    // Heights fit line height × (lines + 1): 12 × 4 = 48 after a measure, 14 × 4 = 56 after a
    // title paint, and 11 × 2 = 22 or 11 × 1 = 11 with the initial font.
    QTest::newRow("owner measured with the 12 px font") << 3 << "measured" << 48;
    QTest::newRow("a paint left the 14 px title font") << 3 << "painted" << 56;
}

void tst_BarGraphLayout::titleHeight()
{
    QFETCH(int, lines);
    QFETCH(QString, canvas);
    QFETCH(int, titleHeight);

    TBarGraph graph;
    graph.resize(426, 100);
    graph.setFont(twelvePixelFont());
    for (int i = 0; i < lines; ++i)
        graph.Title << QStringLiteral("line %1").arg(i);
    if (canvas == "measured") {
        QVERIFY(graph.labelWidth(QStringLiteral("12.00 Mb   \u00bb   ")) > 0);
    } else if (canvas == "painted") {
        QImage image(426, 100, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        graph.paintTitle(painter, image.rect());
    }
    TBar *first = graph.AddBar(QStringLiteral("label"), 0, 1.0, {}, {}, nullptr);
    graph.CalculateLayout();

    QCOMPARE(graph.titleHeight(), titleHeight);
    // The first bar starts one margin below the title.
    QCOMPARE(first->geometry().y(), titleHeight + graph.Margin);
}

void tst_BarGraphLayout::barsShowInTheOrderAdded()
{
    TBarGraph graph;
    graph.resize(426, 100);
    // The caller orders the bars; the graph lays them out as added, whatever their values.
    const QList<double> expected{3.0, 9.0, 1.0, 5.0};
    for (double value : expected)
        graph.AddBar(QStringLiteral("label"), 0, value, {}, {}, nullptr);
    graph.CalculateLayout();

    for (int i = 0; i < graph.FBars.Count(); ++i) {
        QCOMPARE(graph.FBars[i]->Value, expected[i]);
        QCOMPARE(graph.FBars[i]->geometry().y(), graph.titleHeight() + graph.Margin + i * 25);
    }
}

void tst_BarGraphLayout::sizeChange_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("laysOut");

    QTest::newRow("1 pixel wider") << 1 << false;
    QTest::newRow("1 pixel narrower") << -1 << false;
    QTest::newRow("2 pixels wider") << 2 << true;
    QTest::newRow("2 pixels narrower") << -2 << true;
}

void tst_BarGraphLayout::sizeChange()
{
    QFETCH(int, delta);
    QFETCH(bool, laysOut);

    QWidget host;
    host.resize(600, 300);
    // The host owns the graph as its parent and deletes it, so no delete is needed here.
    auto *graph = new TBarGraph(&host);
    bool resizeRaised = false;
    graph->OnResize = [&] { resizeRaised = true; };
    graph->setGeometry(0, 0, 426, 42);
    // Showing the host runs the first layout at the width 426.
    host.show();
    QCOMPARE(graph->graphWidth(), 426);
    QCOMPARE(graph->Scale, 406.0);

    // A change of one pixel leaves the old layout in place, while two pixels lay the graph out
    // again; either way OnResize is not raised.
    graph->resize(426 + delta, 42);

    const int expectedWidth = laysOut ? 426 + delta : 426;
    QCOMPARE(graph->graphWidth(), expectedWidth);
    QCOMPARE(graph->Scale, double(expectedWidth - 20));
    QVERIFY(!resizeRaised);
}

void tst_BarGraphLayout::unrepresentableWidthThrows()
{
    TBarGraph graph;
    graph.AutoScale = false;
    // With AutoScale off the huge Scale is kept, and a bar of 1.0 would need a width no int can
    // hold, so the layout throws std::range_error.
    graph.Scale = 1e300;
    graph.AddBar(QStringLiteral("huge"), 0, 1.0, {}, {}, nullptr);
    QVERIFY_THROWS_EXCEPTION(std::range_error, graph.CalculateLayout());
}

QTEST_MAIN(tst_BarGraphLayout)
#include "tst_BarGraphLayout.moc"
