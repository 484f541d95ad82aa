/*
 * Builds real folders with Tree, scans them with SizeEngine and checks each line that reportText
 * writes, both with block bars for a terminal and without bars for a pipe. textReport sorts the
 * bars largest first and splits the text into lines. blocks() builds the expected bar column: a
 * glyph for each whole column, an optional partial glyph, then spaces up to 30 columns and two
 * more spaces. barLines also checks that no line holds a control byte, so names with control bytes
 * or bytes that are not UTF-8 must come out as \xNN escapes.
 */
#include "Tree.h"
#include "cli/ReportOutput.h"
#include "engine/measure/SizeEngine.h"
#include "engine/results/Scan.h"

#include <QTest>

#include <algorithm>

namespace {

const QByteArray Separator = "   \xC2\xBB   ";

// The bar column is always 30 columns plus two spaces wide, and a partial glyph counts as one
// column; for example blocks(12, partial) gives 12 whole glyphs, the partial one, 17 spaces and
// then the two spaces.
QByteArray blocks(int whole, const QByteArray &partial = {})
{
    QByteArray bar;
    for (int i = 0; i < whole; ++i)
        bar += "\xE2\x96\x88";
    bar += partial;
    const int columns = whole + (partial.isEmpty() ? 0 : 1);
    return bar + QByteArray(30 - columns, ' ') + "  ";
}

// The lines of top's report as dirweight-report writes it, bars in display order.
QList<QByteArray> textReport(const std::string &top, bool blockBars)
{
    SizeEngine engine;
    ScanProgress quiet;
    ScanResult result = runScan(engine, top, true, "*", QStringLiteral("All files"), quiet);
    // Sorting puts the largest bar first, the order the expected lines in both tests assume.
    sortBarsDescending(result.bars);
    return reportText({top, QStringLiteral("All files"), "*", {}, "All files"}, result, blockBars).split('\n');
}

} // namespace

class TestReportOutput : public QObject {
    Q_OBJECT

private slots:
    // A holds the folders "other" and name, each with one file of the given size; line is how
    // name's bar shows.
    void barLines_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("otherSize");
        QTest::addColumn<bool>("blockBars");
        QTest::addColumn<QByteArray>("line");
        // Without block bars a line is only the size, the separator and the name.
        QTest::newRow("pipe: no bar") << QByteArray("sub") << qint64(2048) << qint64(1) << false
                                      << "2.00 Kb" + Separator + "sub";
        QTest::newRow("terminal: the largest fills the bar")
            << QByteArray("sub") << qint64(800) << qint64(400) << true << blocks(30) + "800.00 Bytes" + Separator + "sub";
        // 400 of the largest 800 is half of 30, so 15 columns.
        QTest::newRow("terminal: half the largest is half the bar")
            << QByteArray("sub") << qint64(400) << qint64(800) << true << blocks(15) + "400.00 Bytes" + Separator + "sub";
        // 1 of 240 is 30 × 1/240 = 0.125 of a column, so no whole glyph and one partial glyph.
        QTest::newRow("terminal: one eighth of a column")
            << QByteArray("sub") << qint64(1) << qint64(240) << true << blocks(0, "\xE2\x96\x8F") + "1.00 Bytes" + Separator + "sub";
        // 7 of 240 is 30 × 7/240 = 0.875 of a column, which gives the partial glyph for seven
        // eighths.
        QTest::newRow("terminal: seven eighths of a column")
            << QByteArray("sub") << qint64(7) << qint64(240) << true << blocks(0, "\xE2\x96\x89") + "7.00 Bytes" + Separator + "sub";
        // 100 of 240 is 30 × 100/240 = 12.5 columns: 12 whole glyphs and one for the half.
        QTest::newRow("terminal: whole and partial blocks")
            << QByteArray("sub") << qint64(100) << qint64(240) << true
            << blocks(12, "\xE2\x96\x8C") + "100.00 Bytes" + Separator + "sub";
        QTest::newRow("terminal: nothing is a blank bar")
            << QByteArray("sub") << qint64(0) << qint64(10) << true << blocks(0) + "0.00 Bytes" + Separator + "sub";
        // Even when the largest value is zero, the bar stays blank at its full width.
        QTest::newRow("terminal: all empty, all blank")
            << QByteArray("sub") << qint64(0) << qint64(0) << true << blocks(0) + "0.00 Bytes" + Separator + "sub";
        // Control bytes in a name are written as lowercase \x escapes, so the terminal never
        // receives them.
        QTest::newRow("terminal: window title sequence in a name")
            << QByteArray("\x1B]0;owned\x07") << qint64(5) << qint64(5) << true
            << blocks(30) + "5.00 Bytes" + Separator + "\\x1b]0;owned\\x07";
        QTest::newRow("pipe: newline in a name")
            << QByteArray("two\nlines") << qint64(5) << qint64(1) << false << "5.00 Bytes" + Separator + "two\\x0alines";
        // Bytes that are not valid UTF-8 are escaped one by one, as the C1 control is.
        QTest::newRow("pipe: C1 control and a byte that is not UTF-8")
            << QByteArray("\xC2\x9B" "2J\xFF") << qint64(5) << qint64(1) << false
            << "5.00 Bytes" + Separator + "\\xc2\\x9b2J\\xff";
        // Valid multi-byte UTF-8 is kept; 5 of 10 gives 15 columns.
        QTest::newRow("terminal: UTF-8 text stays")
            << QByteArray("\xC3\xA9t\xC3\xA9") << qint64(5) << qint64(10) << true
            << blocks(15) + "5.00 Bytes" + Separator + "\xC3\xA9t\xC3\xA9";
    }

    void barLines()
    {
        QFETCH(QByteArray, name);
        QFETCH(qint64, size);
        QFETCH(qint64, otherSize);
        QFETCH(bool, blockBars);
        QFETCH(QByteArray, line);
        Tree t;
        t.file("A/" + name + "/f", size);
        t.file("A/other/f", otherSize);
        const QList<QByteArray> lines = textReport(t.path("A"), blockBars);
        QVERIFY2(lines.contains(line), lines.join('\n').constData());
        for (const QByteArray &l : lines)
            QVERIFY(std::none_of(l.begin(), l.end(), [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; }));
    }

    // The title shows the scanned folder's own path escaped; the loose files keep their bar.
    void titleAndLooseFilesLines()
    {
        Tree t;
        t.file("A/\x1B[2J/loose.bin", 4);
        t.file("A/\x1B[2J/sub/f", 8);
        // The scanned folder itself has a name with control bytes, so the title must escape them
        // too.
        const QList<QByteArray> lines = textReport(t.path("A/\x1B[2J"), true);
        QCOMPARE(lines.value(0), QByteArray::fromStdString(t.path("A")) + "/\\x1b[2J");
        QCOMPARE(lines.value(1), QByteArray("Filter: All files"));
        QCOMPARE(lines.value(2), QByteArray("Total Size: 12.00 Bytes"));
        QCOMPARE(lines.value(3), blocks(30) + "8.00 Bytes" + Separator + "sub");
        // The loose file of 4 bytes is half of the 8-byte sub, so 15 columns, and it is labelled
        // with its file count instead of a name.
        QCOMPARE(lines.value(4), blocks(15) + "4.00 Bytes" + Separator + "1 files");
    }
};

QTEST_APPLESS_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
