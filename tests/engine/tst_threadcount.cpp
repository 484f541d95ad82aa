#include "engine/walk/ThreadCount.h"
#include "platform/CoreCount.h"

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
};

QTEST_APPLESS_MAIN(TestThreadCount)
#include "tst_threadcount.moc"
