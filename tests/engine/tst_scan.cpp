/*
 * Tests the scan layer built on the size engine: the text for a byte count, the order of bars with
 * equal values, and what runScan returns for a real folder tree (title lines, bars, file count,
 * total). Each test builds a temporary Tree, a fresh SizeEngine and a ScanProgress that either
 * stays quiet or acts at one step of the scan, cancelling it or swapping folders for links. The C
 * locale is set before all tests so expected texts use a dot as the decimal separator; the one
 * German-locale test restores it before comparing.
 */
#include "PumpWith.h"
#include "Tree.h"
#include "engine/results/Scan.h"
#include "engine/results/SizeText.h"
#include "platform/EventPump.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

#include <unistd.h>

namespace {

// Separator between the size column and the name in every bar label; the expected labels below are
// built with it.
const QString Sep = QStringLiteral("   \u00BB   ");

// Gathers the labels in bar order, so a whole ordering is checked by one comparison.
QStringList labels(const std::vector<ScanBar> &bars)
{
    QStringList l;
    for (const ScanBar &b : bars)
        l << b.label;
    return l;
}

// Requests a cancel when the scan announces the subfolder with the given index; on one thread,
// every earlier subfolder has been measured in full by then.
class CancelAt : public ScanProgress {
public:
    CancelAt(SizeEngine &engine, std::size_t index) : m_engine(engine), m_index(index) {}
    void measuringSubfolder(std::size_t index, const std::string &) override
    {
        if (index == m_index)
            m_engine.requestCancel();
    }

private:
    SizeEngine &m_engine;
    std::size_t m_index;
};

// Swaps the subfolders it is told of for links to a large folder once they are listed, before
// any is measured.
class SwapForLink : public ScanProgress {
public:
    SwapForLink(QByteArray target, std::vector<std::string> folders)
        : m_target(std::move(target)), m_folders(std::move(folders))
    {
    }
    // Runs once the subfolders are listed: each is renamed aside and a symlink to the target takes
    // its path. A failing QVERIFY here returns only from this callback.
    void measuringBegins(const QString &, std::size_t) override
    {
        for (const std::string &path : m_folders) {
            const std::string aside = path + ".aside";
            QVERIFY(rename(path.c_str(), aside.c_str()) == 0);
            QVERIFY(::symlink(m_target.constData(), path.c_str()) == 0);
        }
    }

private:
    QByteArray m_target;
    std::vector<std::string> m_folders;
};

} // namespace

class TestScan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0.00 Bytes";
        QTest::newRow("largest byte count") << qint64(1023) << "1023.00 Bytes";
        QTest::newRow("one Kb") << qint64(1024) << "1.00 Kb";
        // 1152 / 1024 = 1.125, shown as 1.13, so a half rounds up.
        QTest::newRow("half rounds up") << qint64(1152) << "1.13 Kb";
        QTest::newRow("one and a half") << qint64(1536) << "1.50 Kb";
        // 1048575 is below 1048576, so Kb is chosen; 1048575 / 1024 = 1023.999…, which only then
        // rounds to 1024.00.
        QTest::newRow("unit chosen before rounding") << qint64(1048575) << "1024.00 Kb";
        QTest::newRow("one Mb") << qint64(1048576) << "1.00 Mb";
        QTest::newRow("just below a Gb") << qint64(1073741823) << "1024.00 Mb";
        QTest::newRow("one Gb") << qint64(1073741824) << "1.00 Gb";
        QTest::newRow("five Gb and change") << (qint64(5) << 30) + 3 << "5.00 Gb";
        // (1234567 << 30) + (1 << 29) is 1234567.5 Gb; Gb is the largest unit, so the digits grow
        // instead.
        QTest::newRow("petabyte keeps eight digits") << (qint64(1234567) << 30) + (qint64(1) << 29) << "1234567.50 Gb";
        QTest::newRow("negative") << qint64(-5) << "-5.00 Bytes";
    }

    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ChooseBestSizeScale(static_cast<long double>(bytes)), text);
    }

    void sizeTextUsesTheLocaleSeparator()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString text = ChooseBestSizeScale(1536.0L);
        // Restored before the comparison, so a failure cannot leave the German locale in place for
        // later tests.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(text, QStringLiteral("1,50 Kb"));
    }

    void equalValuesSortLikeTheListSort_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QString>("order");
        // Equal values do not keep their input order; each row pins the exact arrangement the sort
        // gives.
        QTest::newRow("two equal") << QList<double>{0, 0} << "BA";
        QTest::newRow("three equal") << QList<double>{0, 0, 0} << "CBA";
        QTest::newRow("four equal") << QList<double>{0, 0, 0, 0} << "CDAB";
        QTest::newRow("one larger, two zero") << QList<double>{5, 0, 0} << "ACB";
        QTest::newRow("ascending") << QList<double>{1, 2, 3} << "CBA";
    }

    void equalValuesSortLikeTheListSort()
    {
        QFETCH(QList<double>, values);
        QFETCH(QString, order);
        std::vector<ScanBar> bars;
        for (int i = 0; i < values.size(); ++i) {
            ScanBar bar;
            bar.label = QString(QChar('A' + i));
            bar.value = values[i];
            bars.push_back(bar);
        }
        sortBarsDescending(bars);
        QCOMPARE(labels(bars).join(QString()), order);
    }

    void barsAndTitleOfAScan()
    {
        Tree t;
        // big holds 3000 + 2000 = 5000 bytes two levels deep; with the 1-byte loose file the total
        // is 5001 bytes, and 5001 / 1024 = 4.88 Kb.
        t.file("A/big/x.bin", 3000);
        t.file("A/big/deeper/y.bin", 2000);
        t.folder("A/empty");
        t.file("A/one.txt", 1);
        t.file("A/zero.txt", 0);
        SizeEngine engine;
        ScanProgress quiet;
        ScanResult r = runScan(engine, t.path("A"), true, "*", QStringLiteral("All files"), quiet);
        QCOMPARE(r.title, (QStringList{QString::fromStdString(t.path("A")), "Filter: All files", "Total Size: 4.88 Kb"}));
        QVERIFY(!r.cancelled);
        // Counts only A's loose files, the zero-byte one included.
        QCOMPARE(r.fileCount, 2);
        sortBarsDescending(r.bars);
        // Loose files form one bar named by their count; the empty folder still gets a 0.00 Bytes
        // bar.
        QCOMPARE(labels(r.bars), (QStringList{"4.88 Kb" + Sep + "big", "1.00 Bytes" + Sep + "2 files", "0.00 Bytes" + Sep + "empty"}));
        QCOMPARE(r.bars[0].sizeColumn, "4.88 Kb" + Sep);
        QCOMPARE(r.bars[0].stringData, t.path("A/big"));
        // The loose-file bar's data is the folder's path with a leading "*".
        QCOMPARE(r.bars[1].stringData, "*" + t.path("A"));
        QCOMPARE(r.bars[0].value, 5000.0);
    }

    void emptyFolderAndZeroByteFiles()
    {
        Tree t;
        t.folder("A");
        t.file("B/zero.txt", 0);
        SizeEngine engine;
        ScanProgress quiet;
        const ScanResult empty = runScan(engine, t.path("A"), true, "*", QStringLiteral("All files"), quiet);
        QCOMPARE(empty.title.last(), QStringLiteral("Total Size: 0.00 Bytes"));
        // A folder with nothing in it yields no bars, not even a loose-file bar.
        QVERIFY(empty.bars.empty());
        const ScanResult zero = runScan(engine, t.path("B"), true, "*", QStringLiteral("All files"), quiet);
        QCOMPARE(zero.fileCount, 1);
        // A zero-byte loose file counts as a file yet yields no bar.
        QVERIFY(zero.bars.empty());
    }

    // Cancel while a subfolder is measured: the sum so far, "Cancelled", no bars. Also when the
    // last subfolder was already begun.
    void cancelledScan_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::newRow("first subfolder") << 0;
        QTest::newRow("last subfolder") << 2;
    }

    void cancelledScan()
    {
        QFETCH(int, cancelAt);
        Tree t;
        t.file("A/a/x.bin", 100);
        t.file("A/b/x.bin", 100);
        t.file("A/c/x.bin", 100);
        t.file("A/loose.bin", 7);
        SizeEngine engine;
        engine.setThreadCount(1); // one subfolder after another, so the sum so far is known
        CancelAt progress(engine, static_cast<std::size_t>(cancelAt));
        const ScanResult r = runScan(engine, t.path("A"), true, "*", QStringLiteral("All files"), progress);
        QVERIFY(r.cancelled);
        // Path, filter, total so far, then "Cancelled".
        QCOMPARE(r.title.size(), 4);
        QCOMPARE(r.title.last(), QStringLiteral("Cancelled"));
        // 7 loose bytes plus 100 for each subfolder measured before the cancel: index 0 gives 7,
        // index 2 gives 207.
        QCOMPARE(r.total, 7 + 100 * cancelAt);
        QVERIFY(r.bars.empty());
    }

    void subfolderSwappedForALinkBeforeItIsMeasured_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("1 thread") << 1;
        QTest::newRow("4 threads") << 4;
    }

    void subfolderSwappedForALinkBeforeItIsMeasured()
    {
        QFETCH(int, threads);
        Tree t;
        t.file("A/S/small.bin", 3);
        t.file("big/huge.bin", 1 << 20);
        const QByteArray target = QByteArray::fromStdString(t.path("big"));
        SizeEngine engine;
        engine.setThreadCount(threads);
        SwapForLink swap(target, {t.path("A/S")});
        const ScanResult result = runScan(engine, t.path("A"), true, "*", QStringLiteral("All files"), swap);
        // The link is also a loose file of A by now.
        QCOMPARE(result.bars.size(), 2u);
        QCOMPARE(result.bars[0].stringData, t.path("A/S"));
        // The link counts its own size, the length of its target text, not the 1 MiB folder it
        // points to.
        QCOMPARE(result.bars[0].bytes, target.size());
        // Counted once as the bar and once more as A's loose file.
        QCOMPARE(result.total, 2 * target.size());
    }

    // Cancel left over from an earlier scan does not cut the listing of the next one.
    void earlierCancelDoesNotCutTheListing()
    {
        Tree t;
        t.file("A/one/x", 1);
        t.file("A/two/y", 2);
        t.file("A/z", 4);
        SizeEngine engine;
        // A cancel set before the scan starts.
        engine.requestCancel();
        ScanProgress quiet;
        const ScanResult result = runScan(engine, t.path("A"), true, "*", QStringLiteral("All files"), quiet);
        QVERIFY(!result.cancelled);
        QCOMPARE(result.bars.size(), 3u);
        // Both subfolder bars and the loose-file bar, 1 + 2 + 4 bytes.
        QCOMPARE(result.total, 7);
    }

    // The window's pump decides by the clock, not by a count of entries: the first entry of a
    // walk already delivers the pending Cancel.
    void windowPumpDecidesByTheClock()
    {
        int argc = 1;
        char name[] = "tst_scan";
        char *argv[] = {name, nullptr};
        // An event loop object is needed so that the queued call below runs when the pump
        // processes events.
        QCoreApplication app(argc, argv);
        Tree t;
        for (int k = 0; k < 40; ++k)
            t.file("A/f" + QByteArray::number(k), 1);
        SizeEngine engine;
        // Queued, so the cancel is delivered only from inside the walk's pump.
        QMetaObject::invokeMethod(&app, [&engine] { engine.requestCancel(); }, Qt::QueuedConnection);
        PumpWith windowPump(platform::throttledQtEventPump());
        std::int64_t count = 0;
        engine.GetTotalFileSize(t.path("A"), "*", count, nullptr, windowPump);
        // The walk stopped after its first entry, though 40 files were there.
        QCOMPARE(count, 1);
    }
};

// No application object is made here; the clock test constructs its own.
QTEST_APPLESS_MAIN(TestScan)
#include "tst_scan.moc"
