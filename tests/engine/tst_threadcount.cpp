#include "engine/walk/ThreadCount.h"
#include "platform/CoreCount.h"

#include <cstdint>
#include <sched.h>

#include <QTest>

// The default number of threads follows the cores the process may run on, not the machine's:
// a program confined to one core walks on one thread.
class TestThreadCount : public QObject {
    Q_OBJECT

private slots:
    void followsTheAffinityMask_data()
    {
        QTest::addColumn<int>("allowed");
        QTest::newRow("one core") << 1;
        QTest::newRow("two cores") << 2;
    }

    void followsTheAffinityMask()
    {
        QFETCH(int, allowed);
        cpu_set_t all;
        QCOMPARE(sched_getaffinity(0, sizeof all, &all), 0);
        if (CPU_COUNT(&all) < allowed)
            QSKIP("fewer cores than the row needs");
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, taken = 0; taken < allowed; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &some);
                ++taken;
            }
        }
        QCOMPARE(sched_setaffinity(0, sizeof some, &some), 0);
        const int cores = platform::usableCores();
        const int threads = defaultThreadCount();
        QCOMPARE(sched_setaffinity(0, sizeof all, &all), 0);
        // A CPU quota may allow fewer still.
        QVERIFY2(cores >= 1 && cores <= allowed, qPrintable(QString::number(cores)));
        if (allowed == 1)
            QCOMPARE(threads, 1);
        else
            QVERIFY(threads >= cores);
    }

    // Under an address-space limit a walk starts only the threads whose stacks and working memory
    // fit in half of the room left, at least the asking thread; without one, all it was asked for.
    void fitsTheAddressSpaceLeft_data()
    {
        constexpr std::uint64_t MiB = 1024 * 1024;
        QTest::addColumn<bool>("limited");
        QTest::addColumn<std::uint64_t>("room");
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        QTest::newRow("no limit") << false << std::uint64_t(0) << 16 << 16;
        QTest::newRow("room for every thread") << true << 4096 * MiB << 16 << 16;
        QTest::newRow("room for some") << true << 24 * MiB << 2 << 6;
        QTest::newRow("room for none") << true << MiB << 1 << 1;
        QTest::newRow("nothing left") << true << std::uint64_t(0) << 1 << 1;
    }

    void fitsTheAddressSpaceLeft()
    {
        QFETCH(bool, limited);
        QFETCH(std::uint64_t, room);
        QFETCH(int, least);
        QFETCH(int, most);
        const int threads = threadsWithinAddressSpace(16, {limited, room});
        QVERIFY2(threads >= least && threads <= most, qPrintable(QString::number(threads)));
    }
};

QTEST_APPLESS_MAIN(TestThreadCount)
#include "tst_threadcount.moc"
