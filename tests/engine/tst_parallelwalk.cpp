#include "FreshProcess.h"
#include "Patience.h"
#include "PumpWith.h"
#include "Tree.h"
#include "engine/measure/SizeEngine.h"
#include "engine/results/Scan.h"
#include "platform/LastFunctionName.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <thread>

namespace {

using CacheView = std::map<std::string, std::int64_t>;

// The totals an engine holds for filter, in a form two engines can be compared by.
CacheView cacheFor(const SizeEngine &engine, std::string_view filter)
{
    CacheView view;
    for (const auto &[key, entry] : engine.folderCache().entries()) {
        if (entry.FilterHasSizeInfo(filter))
            view[key] = entry.GetFilterSize(filter);
    }
    return view;
}

// A random tree under A: nested folders, empty ones among them, files of random sizes named
// *.txt or *.bin, links to files and to folders above them. Returns its folders, A first.
std::vector<QByteArray> makeRandomTree(const Tree &t, unsigned seed, int folderCount)
{
    std::mt19937 random(seed);
    std::vector<QByteArray> folders{"A"};
    t.folder("A");
    for (int i = 0; i < folderCount; ++i) {
        const QByteArray &parent = folders[random() % folders.size()];
        folders.push_back(parent + "/d" + QByteArray::number(i));
        t.folder(folders.back());
    }
    for (int i = 0; i < folderCount * 4; ++i) {
        const QByteArray &folder = folders[random() % folders.size()];
        t.file(folder + "/f" + QByteArray::number(i) + (random() % 2 ? ".txt" : ".bin"), random() % 100000);
    }
    for (int i = 0; i < folderCount / 8; ++i) {
        const QByteArray &folder = folders[random() % folders.size()];
        t.symlink(folder + "/up" + QByteArray::number(i) + ".txt", QByteArray::fromStdString(t.path("A")));
    }
    return folders;
}

// Whether every total of part is also in whole, with the same value.
bool isSubset(const CacheView &part, const CacheView &whole)
{
    for (const auto &[key, bytes] : part) {
        const auto it = whole.find(key);
        if (it == whole.end() || it->second != bytes)
            return false;
    }
    return true;
}

// The keys of whole that lie below key.
std::vector<std::string> below(const CacheView &whole, const std::string &key)
{
    std::vector<std::string> keys;
    for (auto it = whole.upper_bound(key); it != whole.end() && it->first.starts_with(key); ++it)
        keys.push_back(it->first);
    return keys;
}

SizeEngine &withThreads(SizeEngine &engine, int threads)
{
    engine.setThreadCount(threads);
    return engine;
}

} // namespace

class TestParallelWalk : public QObject {
    Q_OBJECT

private slots:
    // Every total and every cache entry of the walk on threads equals the one-thread walk's,
    // also when earlier walks of parts of the tree left totals in the cache.
    void sameTotalsAndCacheAsOneThread_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<bool>("partsMeasuredFirst");
        QTest::newRow("2 threads, all files") << 2 << QByteArray("*") << 1u << false;
        QTest::newRow("2 threads, *.txt") << 2 << QByteArray("*.txt") << 2u << false;
        QTest::newRow("4 threads, parts measured first") << 4 << QByteArray("*") << 3u << true;
        QTest::newRow("8 threads, two patterns, parts measured first") << 8 << QByteArray("*.bin; f1*") << 4u << true;
    }

    void sameTotalsAndCacheAsOneThread()
    {
        QFETCH(int, threads);
        QFETCH(QByteArray, filter);
        QFETCH(unsigned, seed);
        QFETCH(bool, partsMeasuredFirst);
        Tree t;
        const std::vector<QByteArray> folders = makeRandomTree(t, seed, 300);
        SizeEngine single;
        SizeEngine parallel;
        withThreads(single, 1);
        withThreads(parallel, threads);
        const std::string patterns = filter.toStdString();
        if (partsMeasuredFirst) {
            for (std::size_t i = 7; i < folders.size(); i += 37) {
                const std::string part = t.path(folders[i]);
                QCOMPARE(parallel.GetDirweight(part, true, patterns), single.GetDirweight(part, true, patterns));
            }
        }
        const std::int64_t expected = single.GetDirweight(t.path("A"), true, patterns);
        QVERIFY(expected > 0);
        QCOMPARE(parallel.GetDirweight(t.path("A"), true, patterns), expected);
        QCOMPARE(cacheFor(parallel, patterns), cacheFor(single, patterns));
        QVERIFY(cacheFor(parallel, patterns).size() >= folders.size() - 1);
    }

    // The scan on threads gives the one-thread scan's title and bars, and tells the progress the
    // subfolders in the list's order.
    void scanOnThreadsMatchesOneThread()
    {
        Tree t;
        makeRandomTree(t, 5, 200);
        SizeEngine single;
        SizeEngine parallel;
        withThreads(single, 1);
        withThreads(parallel, 2);
        ScanProgress quiet;
        const ScanResult expected = runScan(single, t.path("A"), true, "*", QStringLiteral("All files"), quiet);

        struct InOrder : ScanProgress {
            std::vector<std::size_t> told;
            void measuringSubfolder(std::size_t index, const std::string &) override { told.push_back(index); }
        } progress;
        const ScanResult result = runScan(parallel, t.path("A"), true, "*", QStringLiteral("All files"), progress);
        QCOMPARE(result.title, expected.title);
        QCOMPARE(result.bars.size(), expected.bars.size());
        for (std::size_t i = 0; i < result.bars.size(); ++i) {
            QCOMPARE(result.bars[i].label, expected.bars[i].label);
            QCOMPARE(result.bars[i].bytes, expected.bars[i].bytes);
            QCOMPARE(result.bars[i].stringData, expected.bars[i].stringData);
        }
        QVERIFY(!progress.told.empty());
        QVERIFY(std::is_sorted(progress.told.begin(), progress.told.end()));
        QVERIFY(std::adjacent_find(progress.told.begin(), progress.told.end()) == progress.told.end());
        QCOMPARE(cacheFor(parallel, "*"), cacheFor(single, "*"));
    }

    // While the walk runs, whoever pumps learns the folders it comes to (each one beneath the
    // scanned folder) and how many subfolders are measured, a count that only grows and ends
    // at all of them, however the threads order their ends.
    void progressNamesFoldersAndCountsSubfolders_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("4 threads") << 4;
    }

    void progressNamesFoldersAndCountsSubfolders()
    {
        QFETCH(int, threads);
        Tree t;
        makeRandomTree(t, 6, 300);
        SizeEngine engine;
        withThreads(engine, threads);
        const std::string below = t.path("A") + "/";
        std::vector<std::string> named;
        std::vector<std::uint64_t> counts;
        std::string folder;
        PumpWith progress([&] {
            if (engine.takeCurrentFolder(folder))
                named.push_back(folder);
            counts.push_back(engine.foldersMeasured());
        });
        runScan(engine, t.path("A"), true, "*", QStringLiteral("All files"), progress);
        const std::size_t subfolders = engine.GetFolders(t.path("A")).size();
        QVERIFY(subfolders > 1);
        QCOMPARE(engine.foldersMeasured(), subfolders);
        QVERIFY(std::is_sorted(counts.begin(), counts.end()));
        QVERIFY(std::all_of(named.begin(), named.end(), [&](const std::string &path) {
            return path.starts_with(below) && path.size() > below.size();
        }));
        // The thread that walks pumps before each entry, so it names some folder on the way.
        if (threads == 1)
            QVERIFY(!named.empty());
    }

    // Cancel at random moments, on one thread and on several: the cache afterwards is a subset of
    // the full walk's with equal values, it still holds what it held before, and with a folder it
    // holds every folder below it (a folder is done only once they are). A later walk is whole.
    void cancelAtRandomMomentsKeepsOnlyWholeTotals_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("1 thread") << 1;
        QTest::newRow("4 threads") << 4;
    }

    void cancelAtRandomMomentsKeepsOnlyWholeTotals()
    {
        QFETCH(int, threads);
        Tree t;
        const std::vector<QByteArray> folders = makeRandomTree(t, 6, 400);
        SizeEngine single;
        withThreads(single, 1);
        const std::int64_t full = single.GetDirweight(t.path("A"), true, "*");
        const CacheView fullCache = cacheFor(single, "*");
        std::mt19937 random(7);
        for (int round = 0; round < 12; ++round) {
            SizeEngine engine;
            withThreads(engine, threads);
            const std::string part = t.path(folders[1 + random() % (folders.size() - 1)]);
            engine.GetDirweight(part, true, "*");
            const CacheView before = cacheFor(engine, "*");
            const auto delay = std::chrono::microseconds(random() % 3000);
            std::thread canceller([&] {
                std::this_thread::sleep_for(delay);
                engine.requestCancel();
            });
            const std::int64_t total = engine.GetDirweight(t.path("A"), true, "*");
            canceller.join();
            const CacheView after = cacheFor(engine, "*");
            QVERIFY(total <= full);
            QVERIFY(isSubset(after, fullCache));
            QVERIFY(isSubset(before, after));
            for (const auto &[key, bytes] : after) {
                for (const std::string &inside : below(fullCache, key))
                    QVERIFY2(after.count(inside), inside.c_str());
            }
            engine.clearCancel();
            QCOMPARE(engine.GetDirweight(t.path("A"), true, "*"), full);
            QCOMPARE(cacheFor(engine, "*"), fullCache);
        }
    }

    // A cancel as the scan tells of subfolder k (k >= 2): the subfolders before k are measured,
    // and every folder beneath them keeps its total.
    void cancelKeepsEverySubfolderFinishedBefore_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("1 thread") << 1;
        QTest::newRow("4 threads") << 4;
    }

    void cancelKeepsEverySubfolderFinishedBefore()
    {
        QFETCH(int, threads);
        Tree t;
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 20; ++j)
                t.file("A/s" + QByteArray::number(i) + "/d" + QByteArray::number(j) + "/e/f.bin", i * 100 + j);
        }
        SizeEngine single;
        withThreads(single, 1);
        single.GetDirweight(t.path("A"), true, "*");
        const CacheView fullCache = cacheFor(single, "*");
        const std::vector<std::string> subfolders = single.GetFolders(t.path("A"));
        SizeEngine engine;
        withThreads(engine, threads);
        struct CancelFromThird : ScanProgress {
            SizeEngine *engine = nullptr;
            std::size_t cancelledAt = 0;
            void measuringSubfolder(std::size_t index, const std::string &) override
            {
                if (index >= 2 && !cancelledAt) {
                    cancelledAt = index;
                    engine->requestCancel();
                }
            }
        } progress;
        progress.engine = &engine;
        const ScanResult result = runScan(engine, t.path("A"), true, "*", QStringLiteral("All files"), progress);
        const CacheView after = cacheFor(engine, "*");
        QVERIFY(isSubset(after, fullCache));
        // Unless the threads were done before the waiting thread looked again, and all is measured.
        const std::size_t measured = result.cancelled ? progress.cancelledAt : subfolders.size();
        for (std::size_t i = 0; i < measured; ++i) {
            for (const std::string &inside : below(fullCache, subfolders[i] + "/"))
                QVERIFY2(after.count(inside), inside.c_str());
        }
    }

    // A cancel in the middle of a scan: the result tells each subfolder's bytes and whether it
    // finished. One that finished has its whole total, one that did not has a part of it. On one
    // thread the cancel comes half way through the pumps of a whole scan, so some finish and
    // some do not; on several it comes as the scan tells of the third subfolder, when the first
    // two have finished. With hard links once the folder is walked as a whole, and its
    // subfolders that finished are known from the cache.
    void cancelTellsWhichSubfoldersFinished_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("linksOnce");
        QTest::newRow("sums, 1 thread") << 1 << false;
        QTest::newRow("sums, 4 threads") << 4 << false;
        QTest::newRow("hard links once, 1 thread") << 1 << true;
    }

    void cancelTellsWhichSubfoldersFinished()
    {
        QFETCH(int, threads);
        QFETCH(bool, linksOnce);
        Tree t;
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 6; ++j)
                t.file("A/s" + QByteArray::number(i) + "/d" + QByteArray::number(j) + "/f.bin", 1 + i * 100 + j);
        }
        MeasureOptions options;
        options.linksOnce = linksOnce;
        struct Cancelling : ScanProgress {
            SizeEngine *engine = nullptr;
            int pumps = 0;
            int cancelAtPump = -1;
            bool atThirdSubfolder = false;
            void pump() override
            {
                if (++pumps == cancelAtPump)
                    engine->requestCancel();
            }
            void measuringSubfolder(std::size_t index, const std::string &) override
            {
                if (atThirdSubfolder && index == 2)
                    engine->requestCancel();
            }
        };
        const auto scan = [&](int engineThreads, Cancelling &progress) {
            SizeEngine engine;
            withThreads(engine, engineThreads);
            engine.setMeasureOptions(options);
            progress.engine = &engine;
            return runScan(engine, t.path("A"), true, "*", QStringLiteral("All files"), progress);
        };
        Cancelling counting;
        const ScanResult full = scan(1, counting);
        QVERIFY(!full.cancelled && full.soFar.empty());
        std::map<std::string, std::int64_t> totals;
        for (const ScanBar &bar : full.bars)
            totals[bar.stringData] = bar.bytes;

        Cancelling cancelling;
        if (threads == 1)
            cancelling.cancelAtPump = counting.pumps / 2;
        else
            cancelling.atThirdSubfolder = true;
        const ScanResult cut = scan(threads, cancelling);
        // Unless the threads were done before the waiting thread looked again, and all is measured.
        if (!cut.cancelled) {
            QCOMPARE(cut.bars.size(), full.bars.size());
            return;
        }
        QVERIFY(cut.bars.empty());
        QCOMPARE(cut.soFar.size(), std::size_t(8));
        int finished = 0;
        for (std::size_t i = 0; i < cut.soFar.size(); ++i) {
            const SubfolderSoFar &folder = cut.soFar[i];
            QVERIFY2(totals.count(folder.path), folder.path.c_str());
            if (folder.finished)
                QCOMPARE(folder.bytes, totals[folder.path]);
            else
                QVERIFY(folder.bytes < totals[folder.path]);
            QVERIFY(folder.finished || threads == 1 || i >= 2);
            finished += folder.finished ? 1 : 0;
        }
        if (threads == 1) {
            QVERIFY(finished > 0);
            QVERIFY(finished < 8);
        }
    }

    // Cancel pressed while the calling thread waits: the pump runs on the waiting thread and the
    // workers stop; only whole totals are cached.
    void cancelThroughThePumpOfTheWaitingThread()
    {
        Tree t;
        makeRandomTree(t, 8, 800);
        SizeEngine engine;
        withThreads(engine, 2);
        const std::thread::id caller = std::this_thread::get_id();
        bool pumpedElsewhere = false;
        PumpWith cancelling([&] {
            pumpedElsewhere = pumpedElsewhere || std::this_thread::get_id() != caller;
            engine.requestCancel();
        });
        const ScanResult result = runScan(engine, t.path("A"), true, "*", QStringLiteral("All files"), cancelling);
        QVERIFY(result.cancelled);
        QVERIFY(!pumpedElsewhere);
        SizeEngine single;
        withThreads(single, 1);
        single.GetDirweight(t.path("A"), true, "*");
        QVERIFY(isSubset(cacheFor(engine, "*"), cacheFor(single, "*")));
    }

    // What the waiting thread's pump throws leaves the walk only after the workers stopped, with
    // the name the waiting thread recorded, and leaves only whole totals in the cache.
    void failureInThePumpWaitsForTheWorkers()
    {
        Tree t;
        makeRandomTree(t, 9, 800);
        SizeEngine engine;
        withThreads(engine, 2);
        PumpWith failing([] {
            LastFunctionName = "pumpOfTheTest";
            throw std::runtime_error("the disk caught fire");
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, engine.GetDirweight(t.path("A"), true, "*", failing));
        QCOMPARE(QByteArray(LastFunctionName), QByteArray("pumpOfTheTest"));
        SizeEngine single;
        withThreads(single, 1);
        const std::int64_t full = single.GetDirweight(t.path("A"), true, "*");
        QVERIFY(isSubset(cacheFor(engine, "*"), cacheFor(single, "*")));
        QCOMPARE(engine.GetDirweight(t.path("A"), true, "*"), full);
    }

    // Walk after walk on threads, each ends with every thread it started: the process keeps none
    // while idle, and a child forked after them walks on threads of its own.
    void walksOnThreadsEndWithTheirThreads()
    {
        RUN_IN_FRESH_PROCESS();
        Tree t;
        makeRandomTree(t, 11, 60);
        SizeEngine single;
        withThreads(single, 1);
        const std::int64_t expected = single.GetDirweight(t.path("A"), false, "*");
        const auto threadCount = [] { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
        // A sanitizer starts a thread of its own with the first thread started.
        std::thread([] {}).join();
        const qsizetype before = threadCount();
        SizeEngine engine;
        withThreads(engine, 4);
        for (int walk = 0; walk < 200; ++walk)
            QCOMPARE(engine.GetDirweight(t.path("A"), false, "*"), expected);
        // A thread's join returns before the kernel drops it from the list; either count may
        // hold one on its way out.
        const QDeadlineTimer patience(PatienceMs);
        while (threadCount() > before && !patience.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QVERIFY2(threadCount() <= before, qPrintable(QString::number(threadCount())));
        const pid_t child = fork();
        if (child == 0)
            _exit(engine.GetDirweight(t.path("A"), false, "*") == expected ? 0 : 1);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_APPLESS_MAIN(TestParallelWalk)
#include "tst_parallelwalk.moc"
