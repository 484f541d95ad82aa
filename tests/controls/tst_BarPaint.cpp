/*
 * Qt Test cases that paint bars of a TBarGraph into images at device pixel ratios 1 and 2, then
 * read single pixels back. They check the silver frame, the gradient's end colours, where the
 * label starts, blank bars when no gradient image exists, the focus underline, layout run inside a
 * paint event, the label's vertical offset and the title cells. init builds a new one-image
 * gradient list and a 532-pixel-wide graph before each test, and cleanup frees both. render paints
 * one bar onto a plain green ground, so any pixel the bar leaves alone reads back as exactly
 * Background.
 */
#include "controls/BarGradient.h"
#include "controls/BarGraph.h"
#include "controls/ImageList.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <memory>

class tst_BarPaint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void barShowsGradientFrameAndLabel_data();
    void barShowsGradientFrameAndLabel();
    void barWithoutImageIsBlankButLive_data();
    void barWithoutImageIsBlankButLive();
    void zeroBarDrawsOnlyItsLabel();
    void focusedLabelIsUnderlined();
    void paintEventLaysOutFirst();
    void labelTop_data();
    void labelTop();
    void titleLinesSitOnWhiteCells_data();
    void titleLinesSitOnWhiteCells();

private:
    std::unique_ptr<TImageList> gradients;
    std::unique_ptr<TBarGraph> graph;
};

namespace {

// Green with a zero blue channel: frame and gradient pixels both carry blue, so a blue of 0 shows
// neither was drawn, and a green of 128 keeps the ground out of isDark.
const QRgb Background = qRgb(0, 128, 0);
const QRgb Silver = qRgb(192, 192, 192);
const QRgb LeftEnd = qRgb(127, 178, 255);
const QRgb RightEnd = qRgb(249, 251, 255);

// Renders the bar at the given device pixel ratio onto the background colour.
QImage render(TBar *bar, qreal ratio)
{
    // Sized in device pixels and given the ratio, so the painter works in logical units while
    // tests index device pixels: a 512 by 20 bar at ratio 2 gives a 1024 by 40 image.
    QImage image(bar->geometry().size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Background);
    QPainter painter(&image);
    // bar->rect() starts at 0,0, so the image holds the bar alone, not its place inside the graph.
    bar->Paint(painter, bar->rect());
    return image;
}

bool isDark(QRgb pixel)
{
    // All three channels must be under 100: label text passes, while silver (192), both gradient
    // ends (blue 255) and the ground (green 128) do not.
    return qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

// The device columns that hold a text-coloured pixel in any row.
QList<int> darkColumns(const QImage &image)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // Stops at the first dark pixel so each column is listed once; columns come in rising
            // order, so first() is the label's leftmost column.
            if (isDark(image.pixel(x, y))) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

} // namespace

void tst_BarPaint::init()
{
    // Holds 256 by 1 images; the gradient added next gets index 0, which BarGradImageListIndex
    // selects below.
    gradients = std::make_unique<TImageList>(256, 1);
    gradients->Add(createBarGradient());
    graph = std::make_unique<TBarGraph>();
    QFont font(QStringLiteral("Arial"));
    // A pixel size keeps label and title metrics independent of the screen's DPI.
    font.setPixelSize(12);
    graph->setFont(font);
    graph->BarGradiantImageList = gradients.get();
    graph->BarGradImageListIndex = 0;
    graph->BarHeight = 20;
    // 512 pixels for the largest bar: twice the gradient, so both end colours land on whole pixels.
    graph->resize(532, 200);
}

void tst_BarPaint::cleanup()
{
    // The graph keeps a raw pointer to the list, so the graph goes first.
    graph.reset();
    gradients.reset();
}

void tst_BarPaint::barShowsGradientFrameAndLabel_data()
{
    QTest::addColumn<qreal>("ratio");

    QTest::newRow("standard screen") << qreal(1);
    QTest::newRow("high-DPI screen") << qreal(2);
}

void tst_BarPaint::barShowsGradientFrameAndLabel()
{
    QFETCH(qreal, ratio);
    const int r = int(ratio);

    // Values 2.0 and 1.0: the largest takes the full 512 pixels, so the other paints 256 = 512 ×
    // 1.0 / 2.0; the 300 passed to both matches where the label is expected to start.
    TBar *full = graph->AddBar(QStringLiteral("Wg"), 300, 2.0, {}, {}, nullptr);
    TBar *half = graph->AddBar(QStringLiteral("Wg"), 300, 1.0, {}, {}, nullptr);
    graph->CalculateLayout();
    // geometry is the bar's window and barWidth the part actually painted.
    QCOMPARE(full->geometry().width(), 512);
    QCOMPARE(half->barWidth(), 256);

    const QImage image = render(full, ratio);
    const int last = 512 * r - 1;
    const int bottom = 20 * r - 1;
    // Checks every device pixel of the one-logical-pixel frame: at ratio 2, columns 0 and 1 and
    // 1023 and 1022, and rows 0, 1, 39 and 38 at x 200.
    for (int d = 0; d < r; ++d) {
        QCOMPARE(image.pixel(d, 10 * r), Silver);
        QCOMPARE(image.pixel(last - d, 10 * r), Silver);
        QCOMPARE(image.pixel(100 * r, d), Silver);
        QCOMPARE(image.pixel(100 * r, bottom - d), Silver);
    }
    // The frame is exactly one logical pixel wide, so the gradient's ends show right inside it.
    QCOMPARE(image.pixel(r, 10 * r), LeftEnd);
    QCOMPARE(image.pixel(last - r, 10 * r), RightEnd);
    QCOMPARE(image.pixel(r, bottom - r), LeftEnd);

    const QList<int> label = darkColumns(image);
    QVERIFY(!label.isEmpty());
    // The label's first dark column lies within ten logical pixels after x 300.
    QVERIFY(label.first() >= 300 * r);
    QVERIFY(label.first() < 310 * r);

    // Right of its painted width the half bar leaves its window to the background.
    const QImage halfImage = render(half, ratio);
    // At ratio 2, device column 511 is the half bar's right frame edge and 512 is already ground.
    QCOMPARE(halfImage.pixel(256 * r - 1, 10 * r), Silver);
    QCOMPARE(halfImage.pixel(256 * r, 10 * r), Background);
    QCOMPARE(halfImage.pixel(299 * r, 10 * r), Background);
    QVERIFY(!darkColumns(halfImage).isEmpty());
}

void tst_BarPaint::barWithoutImageIsBlankButLive_data()
{
    QTest::addColumn<bool>("hasList");
    QTest::addColumn<int>("index");

    // Three ways to have no gradient image: no list, a negative index, and index 1 in a list
    // holding only one image.
    QTest::newRow("no image list") << false << 0;
    QTest::newRow("index -1") << true << -1;
    QTest::newRow("index equal to the count") << true << 1;
}

void tst_BarPaint::barWithoutImageIsBlankButLive()
{
    QFETCH(bool, hasList);
    QFETCH(int, index);

    if (!hasList)
        graph->BarGradiantImageList = nullptr;
    graph->BarGradImageListIndex = index;
    TBar *pressed = nullptr;
    graph->OnBarMouseDown = [&](TBar *sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        pressed = sender;
    };
    TBar *bar = graph->AddBar(QStringLiteral("Wg"), 10, 1.0, {}, {}, nullptr);
    graph->CalculateLayout();

    QImage blank(bar->geometry().size(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(Background);
    // The whole bar paints nothing, label included: every pixel equals the plain ground.
    QCOMPARE(render(bar, 1), blank);

    const QPoint over = bar->geometry().center();
    // A button-less move over the bar, sent to the graph, must still switch the graph's cursor to
    // a pointing hand.
    QMouseEvent move(QEvent::MouseMove, over, graph->mapToGlobal(over), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(graph.get(), &move);
    QCOMPARE(graph->cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(graph.get(), Qt::LeftButton, {}, bar->geometry().center());
    // The press at the bar's centre still reaches OnBarMouseDown with this bar as sender.
    QCOMPARE(pressed, bar);
}

void tst_BarPaint::zeroBarDrawsOnlyItsLabel()
{
    // Both bars have value 0, so the largest value is 0, yet the bar keeps its 512-pixel window.
    TBar *bar = graph->AddBar(QStringLiteral("Wg"), 10, 0.0, {}, {}, nullptr);
    graph->AddBar(QStringLiteral("Wg"), 10, 0.0, {}, {}, nullptr);
    graph->CalculateLayout();
    QCOMPARE(bar->geometry().width(), 512);

    const QImage image = render(bar, 1);
    bool labelDrawn = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Neither gradient nor silver frame: text over the background has no blue in it.
            QCOMPARE(qBlue(image.pixel(x, y)), 0);
            // Given the blue check above, any pixel other than the ground can only be label text.
            labelDrawn = labelDrawn || image.pixel(x, y) != Background;
        }
    }
    QVERIFY(labelDrawn);
}

void tst_BarPaint::focusedLabelIsUnderlined()
{
    // An underline is a dark run across the whole label in a single row.
    auto longestDarkRun = [](const QImage &image) {
        int longest = 0;
        for (int y = 0; y < image.height(); ++y) {
            int run = 0;
            for (int x = 0; x < image.width(); ++x) {
                run = isDark(image.pixel(x, y)) ? run + 1 : 0;
                longest = qMax(longest, run);
            }
        }
        return longest;
    };

    // Narrow glyphs and a space give the plain label only short dark horizontal runs, while an
    // underline makes one run about as wide as the label.
    const QString label = QStringLiteral("iiii iiii");
    graph->AddBar(label, 10, 0.0, {}, {}, nullptr);
    TBar *bar = graph->AddBar(label, 10, 0.0, {}, {}, nullptr);
    graph->CalculateLayout();
    // The window must be shown and active before a child can take focus.
    graph->show();
    QApplication::setActiveWindow(graph.get());
    const int unfocusedRun = longestDarkRun(render(bar, 1));

    bar->setFocus();
    QVERIFY(bar->hasFocus());
    QFont underlined = graph->font();
    underlined.setBold(true);
    const int labelWidth = QFontMetrics(underlined).horizontalAdvance(label);
    // Unfocused runs must stay under half the bold label width; the focused underline must come
    // within 2 pixels of it, leaving room for antialiased ends.
    QVERIFY(unfocusedRun < labelWidth / 2);
    QVERIFY(longestDarkRun(render(bar, 1)) >= labelWidth - 2);
}

void tst_BarPaint::paintEventLaysOutFirst()
{
    graph->resize(426, 42);
    graph->Title = {QStringLiteral("Folder")};
    TBar *bar = graph->AddBar(QStringLiteral("Wg"), 10, 1.0, {}, {}, nullptr);
    // Adding a bar only marks the layout dirty; no geometry exists yet.
    QVERIFY(graph->layoutDirty());

    // grab() runs a paint event, which must lay out before it draws.
    const QImage shot = graph->grab().toImage();

    QVERIFY(!graph->layoutDirty());
    // A width of 406 leaves 20 of the 426 pixels beside the bar.
    QCOMPARE(bar->geometry(), QRect(11, 32, 406, 20));
    // The bar was painted where the layout placed it, inside the same paint.
    const QRgb inside = shot.pixel(11 + 200, 32 + 1);
    // Blue 255 with a red strictly between the end reds 127 and 249 can only be a gradient pixel,
    // not frame or ground.
    QCOMPARE(qBlue(inside), 255);
    QVERIFY(qRed(inside) > 127 && qRed(inside) < 249);
    // The paint left the 14-pixel title font on the canvas, which the next layout measures.
    graph->CalculateLayout();
    QCOMPARE(graph->titleHeight(), 2 * 14);
}

void tst_BarPaint::labelTop_data()
{
    QTest::addColumn<int>("barHeight");
    QTest::addColumn<int>("textHeight");
    QTest::addColumn<int>("top");

    // Each expected top is (barHeight - textHeight) / 2 truncated toward zero: (10 - 15) / 2 =
    // -2.5 gives -2, and (30 - 15) / 2 = 7.5 gives 7.
    QTest::newRow("text taller than the bar, -3.5 truncated") << 10 << 15 << -2;
    QTest::newRow("text taller than the bar, even") << 10 << 16 << -3;
    QTest::newRow("centred, odd room") << 30 << 15 << 7;
    QTest::newRow("centred, even room") << 20 << 14 << 3;
}

void tst_BarPaint::labelTop()
{
    QFETCH(int, barHeight);
    QFETCH(int, textHeight);
    QFETCH(int, top);

    QCOMPARE(TBar::labelTop(barHeight, textHeight), top);
}

void tst_BarPaint::titleLinesSitOnWhiteCells_data()
{
    barShowsGradientFrameAndLabel_data();
}

void tst_BarPaint::titleLinesSitOnWhiteCells()
{
    QFETCH(qreal, ratio);
    const int r = int(ratio);

    graph->Title = {QStringLiteral("Folder"), QStringLiteral("Total Size: 12.00 Mb")};
    QImage image(QSize(532, 100) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Background);
    {
        QPainter painter(&image);
        graph->paintTitle(painter, QRect(0, 0, 532, 100));
    }

    // Cells are measured with a bold 14-pixel form of the graph font, the form the title is
    // expected in.
    QFont title = graph->font();
    title.setPixelSize(14);
    title.setBold(true);

    const QFontMetrics metrics(title);
    // The device row just above the first line, which starts at half the margin, must still be
    // ground.
    const int top = graph->Margin / 2;
    for (int x = 0; x < image.width(); ++x)
        QCOMPARE(image.pixel(x, top * r - 1), Background);
    for (int line = 0; line < graph->Title.size(); ++line) {
        // Each line's cell starts at the left margin, is one line height tall and is as wide as
        // its text.
        const QRect cell(graph->Margin, top + line * metrics.height(),
                         metrics.horizontalAdvance(graph->Title[line]), metrics.height());
        // The pixel just left of the cell is ground, so the cell begins exactly at the margin.
        QCOMPARE(image.pixel(cell.left() * r - 1, cell.center().y() * r), Background);
        bool dark = false;
        // Every device pixel inside the cell is painted, and at least one of them is dark text.
        for (int y = cell.top() * r; y < (cell.bottom() + 1) * r; ++y) {
            for (int x = cell.left() * r; x < (cell.right() + 1) * r; ++x) {
                QVERIFY(image.pixel(x, y) != Background);
                dark = dark || isDark(image.pixel(x, y));
            }
        }
        QVERIFY(dark);
    }
}

QTEST_MAIN(tst_BarPaint)
#include "tst_BarPaint.moc"
