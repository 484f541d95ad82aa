/*
 * Qt Test cases for the non-painting parts of the bar graph: the ordered, bounds-checked bar
 * storage in FBars, GetMaxValue over it, the pixel values of createBarGradient, and TImageList
 * adding, copying out and size-checking images.
 */
#include "controls/BarGradient.h"
#include "controls/BarGraph.h"
#include "controls/ImageList.h"

#include <QTest>

#include <cmath>
#include <stdexcept>

class tst_BarParts : public QObject
{
    Q_OBJECT

private slots:
    void seriesIndexOutsideTheListThrows_data();
    void seriesIndexOutsideTheListThrows();
    void maxValue_data();
    void maxValue();
    void gradientRamp();
    void imageListCopiesByIndex();
    void imageListRefusesOtherSizes();
};

using Values = QList<double>;

void tst_BarParts::seriesIndexOutsideTheListThrows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");

    QTest::newRow("empty list") << 0 << 0;
    QTest::newRow("negative") << 3 << -1;
    QTest::newRow("one past the end") << 3 << 3;
}

void tst_BarParts::seriesIndexOutsideTheListThrows()
{
    QFETCH(int, count);
    QFETCH(int, index);

    TBarGraph graph;
    QList<TBar *> added;
    // Bars are added as 0 to count - 1; FBars must keep that order and the very pointers AddBar
    // returned.
    for (int i = 0; i < count; ++i)
        added << graph.AddBar(QString::number(i), 0, i, {}, {}, nullptr);

    QCOMPARE(graph.FBars.Count(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(graph.FBars[i], added[i]);
    // Items throws std::out_of_range for any index outside 0 to Count() - 1, which on an empty
    // list means every index.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, graph.FBars.Items(index));
}

void tst_BarParts::maxValue_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<double>("max");

    // An empty list yields 0 and an all-negative one yields its largest value, so the result is
    // not floored at 0.
    QTest::newRow("no bars") << Values{} << 0.0;
    QTest::newRow("largest in the middle") << Values{1, 5, 3} << 5.0;
    QTest::newRow("all negative") << Values{-3, -1, -2} << -1.0;
}

void tst_BarParts::maxValue()
{
    QFETCH(Values, values);
    QFETCH(double, max);

    TBarGraph graph;
    for (double value : values)
        graph.AddBar(QStringLiteral("bar"), 0, value, {}, {}, nullptr);
    QCOMPARE(TBarGraph::GetMaxValue(graph.FBars), max);
}

void tst_BarParts::gradientRamp()
{
    const QImage gradient = createBarGradient();
    QCOMPARE(gradient.size(), QSize(256, 1));
    QVERIFY(!gradient.hasAlphaChannel());
    QCOMPARE(gradient.pixel(0, 0), qRgb(127, 178, 255));
    QCOMPARE(gradient.pixel(255, 0), qRgb(249, 251, 255));
    for (int x = 0; x < 256; ++x) {
        const QRgb pixel = gradient.pixel(x, 0);
        QCOMPARE(qBlue(pixel), 255);
        // Red rises linearly from 127 to 249 and green from 178 to 251 over the 255 steps, within
        // one for rounding: at x 128 red is about 188.2.
        QVERIFY(std::abs(qRed(pixel) - (127 + 122.0 * x / 255)) <= 1.0);
        QVERIFY(std::abs(qGreen(pixel) - (178 + 73.0 * x / 255)) <= 1.0);
    }
}

void tst_BarParts::imageListCopiesByIndex()
{
    TImageList list(256, 1);
    // Add returns the index the new image takes.
    QCOMPARE(list.Add(createBarGradient()), 0);
    QImage other(256, 1, QImage::Format_RGB32);
    other.fill(Qt::red);
    QCOMPARE(list.Add(other), 1);
    QCOMPARE(list.Count(), 2);

    QImage copy;
    QVERIFY(list.GetBitmap(1, copy));
    QCOMPARE(copy, other);
    QVERIFY(list.GetBitmap(0, copy));
    QCOMPARE(copy, createBarGradient());
    // Out-of-range indices return false and leave copy as the last successful read, the gradient.
    QVERIFY(!list.GetBitmap(2, copy));
    QVERIFY(!list.GetBitmap(-1, copy));
    QCOMPARE(copy, createBarGradient());
}

void tst_BarParts::imageListRefusesOtherSizes()
{
    TImageList list(256, 1);
    // A 255-wide image does not match the list's 256 by 1 size: Add throws and the list stays
    // empty.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, list.Add(QImage(255, 1, QImage::Format_RGB32)));
    QCOMPARE(list.Count(), 0);
}

QTEST_MAIN(tst_BarParts)
#include "tst_BarParts.moc"
