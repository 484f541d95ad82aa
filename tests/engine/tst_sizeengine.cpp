#include "Chain.h"
#include "FreshProcess.h"
#include "OtherUser.h"
#include "PrivateMounts.h"
#include "PumpWith.h"
#include "Tree.h"
#include "engine/measure/SizeEngine.h"
#include "engine/results/Scan.h"
#include "platform/DirReader.h"

#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::uint64_t enumerations(const std::function<void()> &work)
{
    const std::uint64_t before = platform::DirReader::openedCount();
    work();
    return platform::DirReader::openedCount() - before;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// A: 1 + 10 loose; A/S: 100, A/S/T: 1000, A/S/T/U: 10000; A/R: 7 (all files)
void makeNested(const Tree &t)
{
    t.file("A/loose.txt", 10);
    t.file("A/S/s.txt", 100);
    t.file("A/S/T/t.jpg", 1000);
    t.file("A/S/T/U/u.txt", 10000);
    t.file("A/R/r.bin", 7);
}

// Runs work in a child process whose limit of open files is limit.
int withOpenFileLimit(rlim_t limit, const std::function<int()> &work)
{
    const pid_t child = fork();
    if (child == 0) {
        const struct rlimit l = {limit, limit};
        _exit(setrlimit(RLIMIT_NOFILE, &l) == 0 ? work() : 99);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Folder trees deeper than PATH_MAX defeat the usual recursive removal by path.
void removeTree(const std::string &path)
{
    const QByteArray command = "rm -rf -- '" + QByteArray::fromStdString(path) + "'";
    QCOMPARE(system(command.constData()), 0);
}

// Both ways of walking: the calling thread alone, and the thread pool.
void threadRows()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("1 thread") << 1;
    QTest::newRow("4 threads") << 4;
}

// Makes a tree below top: top holds `wide` subfolders, each the top of a tree in which every
// folder has `branches` subfolders, `depth` levels down; every folder holds a file whose size
// differs by folder. Returns the sum of the sizes.
std::int64_t makeWideTree(const std::string &top, int wide, int branches, int depth)
{
    std::int64_t total = 0;
    std::int64_t next = 1;
    const std::function<void(const std::string &, int, int)> make = [&](const std::string &path, int subfolders,
                                                                       int levels) {
        mkdir(path.c_str(), 0755);
        const int f = open((path + "/f").c_str(), O_WRONLY | O_CREAT, 0644);
        ftruncate(f, next % 7 + 1);
        close(f);
        total += next % 7 + 1;
        ++next;
        if (levels == 0)
            return;
        for (int i = 0; i < subfolders; ++i)
            make(path + "/" + std::to_string(i), branches, levels - 1);
    };
    make(top, wide, depth + 1);
    return total;
}

// Runs work on a thread with a stack of the given size, as a small-stack caller would.
void onThreadWithStack(std::size_t bytes, const std::function<void()> &work)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    auto *job = new std::function<void()>(work);
    const auto run = [](void *arg) -> void * {
        std::unique_ptr<std::function<void()>> own(static_cast<std::function<void()> *>(arg));
        (*own)();
        return nullptr;
    };
    QCOMPARE(pthread_create(&thread, &attr, run, job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

} // namespace

class TestSizeEngine : public QObject {
    Q_OBJECT

private slots:
    void missingOrFilePathsAreEmpty_data()
    {
        QTest::addColumn<QByteArray>("relative");
        QTest::newRow("missing") << QByteArray("nothing-here");
        QTest::newRow("a file") << QByteArray("f.txt");
        QTest::newRow("empty path") << QByteArray();
    }

    void missingOrFilePathsAreEmpty()
    {
        QFETCH(QByteArray, relative);
        Tree t;
        t.file("f.txt", 5);
        const std::string path = relative.isEmpty() ? std::string() : t.path(relative);
        SizeEngine engine;
        std::int64_t count = 99;
        QVERIFY(engine.GetFolders(path).empty());
        QCOMPARE(engine.GetTotalFileSize(path, "*", count), 0);
        QCOMPARE(count, 0);
        QCOMPARE(engine.GetDirweight(path, true, "*"), 0);
        QVERIFY(engine.folderCache().entries().empty());
    }

    void listsSubfoldersHiddenOnesIncluded()
    {
        Tree t;
        t.folder("A/.hidden");
        t.folder("A/plain");
        t.file("A/file", 1);
        t.symlink("A/link-to-folder", "plain");
        SizeEngine engine;
        const std::vector<std::string> expected = {t.path("A/.hidden"), t.path("A/plain")};
        QCOMPARE(sorted(engine.GetFolders(t.path("A"))), expected);
        QCOMPARE(sorted(engine.GetFolders(t.path("A") + "/")), expected);
    }

    void countsLooseFiles()
    {
        Tree t;
        t.file("A/.hidden.txt", 3);
        t.file("A/README", 5);
        t.file("A/NOTES.TXT", 7);
        t.file("A/sub/deep.txt", 1000);
        SizeEngine engine;
        std::int64_t count = 0;
        QCOMPARE(engine.GetTotalFileSize(t.path("A"), "*", count), 15);
        QCOMPARE(count, 3);
        QCOMPARE(engine.GetTotalFileSize(t.path("A"), "*.*", count), 10);
        QCOMPARE(count, 2);
        QCOMPARE(engine.GetTotalFileSize(t.path("A"), "*.txt", count), 3);
        QCOMPARE(count, 1);
        QCOMPARE(engine.GetTotalFileSize(t.path("A"), " *.TXT ; README ;", count), 12);
        QCOMPARE(count, 2);
    }

    void sparseFileOver4GiBCountsInFull()
    {
        Tree t;
        const std::int64_t big = (std::int64_t(5) << 30) + 3;
        t.file("A/B/huge.img", big);
        SizeEngine engine;
        QCOMPARE(engine.GetDirweight(t.path("A"), true, "*"), big);
    }

    void trailingDelimiterGivesSameResultAndKeys()
    {
        Tree t;
        makeNested(t);
        SizeEngine withSlash, without;
        QCOMPARE(withSlash.GetDirweight(t.path("A") + "/", true, "*"), 11117);
        QCOMPARE(without.GetDirweight(t.path("A"), true, "*"), 11117);
        QVERIFY(withSlash.folderCache().entries().size() == without.folderCache().entries().size());
        for (const auto &[key, entry] : without.folderCache().entries()) {
            QVERIFY(key.ends_with('/') && !key.ends_with("//"));
            QVERIFY(withSlash.folderCache().entries().count(key));
        }
    }

    // The cache holds every folder below the one measured, never that folder itself, and later
    // scans read from disk only what they must.
    void cacheAfterFullAndSubfolderScans()
    {
        Tree t;
        makeNested(t);
        SizeEngine engine;
        const std::string a = t.path("A");
        QCOMPARE(engine.GetDirweight(a, true, "*"), 11117);
        QVERIFY(!engine.folderCache().entries().count(a + "/"));
        QCOMPARE(engine.folderCache().entries().at(a + "/S/").GetFilterSize("*"), 11100);
        QCOMPARE(engine.folderCache().entries().at(a + "/S/T/").GetFilterSize("*"), 11000);
        QCOMPARE(engine.folderCache().entries().at(a + "/S/T/U/").GetFilterSize("*"), 10000);
        QCOMPARE(engine.folderCache().entries().at(a + "/R/").GetFilterSize("*"), 7);

        // S is cached: nothing is read at all.
        QCOMPARE(enumerations([&] { QCOMPARE(engine.GetDirweight(a + "/S", true, "*"), 11100); }), 0u);
        // A is not: only A itself is listed, S and R come from the cache.
        QCOMPARE(enumerations([&] { QCOMPARE(engine.GetDirweight(a, true, "*"), 11117); }), 1u);
        // Without the cache every folder is read again.
        QCOMPARE(enumerations([&] { QCOMPARE(engine.GetDirweight(a, false, "*"), 11117); }), 5u);
    }

    void filterStringsKeepTheirOwnTotals()
    {
        Tree t;
        t.file("A/B/one.jpg", 10);
        t.file("A/B/two.JPG", 1000);
        SizeEngine engine;
        QCOMPARE(engine.GetDirweight(t.path("A"), true, "*.jpg"), 10);
        QCOMPARE(engine.GetDirweight(t.path("A"), true, "*.JPG"), 1000);
        const TDirweight &b = *engine.folderCache().entryAt(t.path("A/B/"));
        QCOMPARE(b.GetFilterSize("*.jpg"), 10);
        QCOMPARE(b.GetFilterSize("*.JPG"), 1000);

        engine.ClearFolderCache("*.jpg");
        QVERIFY(!b.FilterHasSizeInfo("*.jpg"));
        QCOMPARE(b.GetFilterSize("*.JPG"), 1000);
        QCOMPARE(engine.folderCache().entries().size(), 1u);
        engine.ClearFolderCache("*.JPG");
        QCOMPARE(engine.folderCache().entries().size(), 1u); // an entry without sizes stays
        engine.ClearFolderCache();
        QVERIFY(engine.folderCache().entries().empty());
    }

    void cachedTotalsHideChangesUntilCleared()
    {
        Tree t;
        makeNested(t);
        SizeEngine engine;
        const std::string a = t.path("A");
        QCOMPARE(engine.GetDirweight(a, true, "*"), 11117);
        t.file("A/S/T/more.txt", 5);
        QCOMPARE(engine.GetDirweight(a, true, "*"), 11117);
        engine.ClearFolderCache("*");
        QCOMPARE(engine.GetDirweight(a, true, "*"), 11122);
    }


    // What a removal beneath A/S/T changes: T and the folders above it are read again for every
    // filter, R keeps its cached total (its change stays hidden), and nothing else is read.
    void forgettingAFolderAndAboveRereadsOnlyThose()
    {
        Tree t;
        makeNested(t);
        SizeEngine engine;
        const std::string top = t.root();
        QCOMPARE(engine.GetDirweight(top, true, "*"), 11117);
        QCOMPARE(engine.GetDirweight(top, true, "*.txt"), 10110);
        t.file("A/S/T/more.txt", 5);
        t.file("A/R/more.txt", 50);
        engine.forgetFolderAndAbove(t.path("A/S/T"));
        QCOMPARE(enumerations([&] { QCOMPARE(engine.GetDirweight(top, true, "*"), 11122); }), 4u);
        QCOMPARE(enumerations([&] { QCOMPARE(engine.GetDirweight(top, true, "*.txt"), 10115); }), 4u);
        QCOMPARE(enumerations([&] { QCOMPARE(engine.GetDirweight(t.path("A/S/T/U"), true, "*"), 10000); }), 0u);
    }
    void symlinksAreNotFollowed()
    {
        Tree t;
        t.file("A/real/data.bin", 4096);
        t.symlink("A/link", "real");
        t.symlink("A/broken", "does-not-exist");
        SizeEngine engine;
        const std::int64_t linkSizes = QByteArray("real").size() + QByteArray("does-not-exist").size();
        QCOMPARE(engine.GetDirweight(t.path("A"), true, "*"), 4096 + linkSizes);
        std::int64_t count = 0;
        QCOMPARE(engine.GetTotalFileSize(t.path("A"), "*", count), linkSizes);
        QCOMPARE(count, 2);
        QVERIFY(!engine.folderCache().entries().count(t.path("A/link/")));
    }

    void folderThatContainsItsAncestorIsNotEnteredAgain_data() { threadRows(); }

    void folderThatContainsItsAncestorIsNotEnteredAgain()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(int, threads);
        Tree t;
        t.file("A/B/x.bin", 100);
        t.folder("A/B/C");
        const std::string a = t.path("A");
        const int failed = inPrivateMounts([&] {
            if (mount(a.c_str(), (a + "/B/C").c_str(), nullptr, MS_BIND, nullptr) != 0)
                return 77;
            SizeEngine engine;
            engine.setThreadCount(threads);
            // The mount leads back to A, which is not entered again.
            return engine.GetDirweight(a, true, "*") == 100 ? 0 : 1;
        });
        if (failed < 0)
            QSKIP("no mount namespace here");
        QCOMPARE(failed, 0);
    }

    void nameThatIsNotUtf8()
    {
        Tree t;
        t.file("A/\xFF\xFE-folder/\xE9t\xE9.txt", 42);
        SizeEngine engine;
        const std::vector<std::string> folders = engine.GetFolders(t.path("A"));
        QCOMPARE(folders.size(), 1u);
        QCOMPARE(folders[0], t.path("A/\xFF\xFE-folder"));
        QCOMPARE(engine.GetDirweight(folders[0], true, "*.txt"), 42);
        QCOMPARE(engine.GetDirweight(folders[0], true, "?t?.txt"), 42);
    }

    void kernelFileSystemsAreNotEntered_data() { threadRows(); }

    void kernelFileSystemsAreNotEntered()
    {
        QFETCH(int, threads);
        if (!platform::isExistingFolder("/proc/self"))
            QSKIP("no /proc here");
        SizeEngine engine;
        engine.setThreadCount(threads);
        std::int64_t count = 0;
        QCOMPARE(enumerations([&] {
            QVERIFY(engine.GetFolders("/proc").empty());
            QCOMPARE(engine.GetTotalFileSize("/proc", "*", count), 0);
            QCOMPARE(engine.GetDirweight("/proc", true, "*"), 0);
        }), 0u);
    }

    // What an ordinary user may not read counts 0 and is recorded: how many places, which, and
    // why; the record travels with the cached total. Paths are relative to the tree's root.
    // A folder that cannot be listed is cached as 0 with its own mark: asked for again, the cache
    // answers 0 and names the folder, even once it could be read.
    void unreadableFolderIsCachedWithItsMark_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("1 thread") << 1;
        QTest::newRow("4 threads") << 4;
    }

    void unreadableFolderIsCachedWithItsMark()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(int, threads);
        Tree t;
        t.file("A/S/closed/c.bin", 50);
        t.file("A/S/s.bin", 8);
        // Nobody's own, so that it can close the folder to itself and open it again.
        QCOMPARE(chmod(t.root().c_str(), 0755), 0);
        if (geteuid() == 0)
            QCOMPARE(system(("chown -R 65534:65534 '" + t.root() + "'").c_str()), 0);
        if (const QString why = whyNobodyCannotReach(t.root(), X_OK); !why.isEmpty())
            QSKIP(qPrintable(why));
        const std::string closed = t.path("A/S/closed");
        const int failed = asNobody([&] {
            if (chmod(closed.c_str(), 0) != 0)
                return 1;
            SizeEngine engine;
            engine.setThreadCount(threads);
            const FolderMeasure top = engine.measureFolder(t.path("A"), true, "*");
            if (top.bytes != 8 || top.unreadable.count != 1)
                return 2;
            if (chmod(closed.c_str(), 0755) != 0)
                return 3;
            const FolderMeasure cached = engine.measureFolder(closed, true, "*");
            if (cached.bytes != 0 || cached.unreadable.count != 1 || cached.unreadable.first.size() != 1
                || cached.unreadable.first[0].path != closed)
                return 4;
            // Measured afresh, it counts what it holds.
            return engine.measureFolder(closed, false, "*").bytes == 50 ? 0 : 5;
        });
        QCOMPARE(failed, 0);
    }

    void unreadablePartsAreRecorded_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<QByteArray>("closed");   // made mode 000
        QTest::addColumn<QByteArray>("noSearch"); // made readable but not searchable
        QTest::addColumn<std::int64_t>("total");
        QTest::addColumn<QByteArrayList>("places");
        for (const int threads : {1, 4}) {
            const QByteArray n = " (" + QByteArray::number(threads) + (threads == 1 ? " thread)" : " threads)");
            QTest::newRow("folder without any right" + n)
                << threads << QByteArray("A/S/closed") << QByteArray() << std::int64_t(8) << QByteArrayList{"A/S/closed"};
            QTest::newRow("folder readable but not searchable" + n)
                << threads << QByteArray() << QByteArray("A/S/nosearch") << std::int64_t(8)
                << QByteArrayList{"A/S/nosearch/inner", "A/S/nosearch/n.bin"};
            QTest::newRow("file without any right still has its size" + n)
                << threads << QByteArray("A/S/open/o.bin") << QByteArray() << std::int64_t(8) << QByteArrayList{};
        }
    }

    void unreadablePartsAreRecorded()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(int, threads);
        QFETCH(QByteArray, closed);
        QFETCH(QByteArray, noSearch);
        QFETCH(std::int64_t, total);
        QFETCH(QByteArrayList, places);
        Tree t;
        t.file("A/S/closed/c.bin", 50);
        t.file("A/S/nosearch/n.bin", 70);
        t.file("A/S/nosearch/inner/i.bin", 90);
        t.file("A/S/open/o.bin", 3);
        t.file("A/S/deep/d.bin", 5);
        if (!closed.isEmpty())
            QCOMPARE(chmod(t.path(closed).c_str(), 0), 0);
        // Only one of the rows' special folders is left in place.
        if (closed != "A/S/closed")
            removeTree(t.path("A/S/closed"));
        if (noSearch.isEmpty())
            removeTree(t.path("A/S/nosearch"));
        else
            QCOMPARE(chmod(t.path(noSearch).c_str(), 0644), 0);
        chmod(t.root().c_str(), 0755);
        std::vector<std::string> expected;
        for (const QByteArray &place : places)
            expected.push_back(t.path(place));
        const int failed = asNobody([&] {
            SizeEngine engine;
            engine.setThreadCount(threads);
            const FolderMeasure measured = engine.measureFolder(t.path("A"), true, "*");
            std::vector<std::string> found;
            for (const Unreadable::Place &place : measured.unreadable.first) {
                if (place.error != EACCES)
                    return 1;
                found.push_back(place.path);
            }
            std::sort(found.begin(), found.end());
            if (measured.bytes != total || measured.unreadable.count != static_cast<std::int64_t>(expected.size())
                || found != expected)
                return 2;
            // S is cached with its record; a cache hit still knows it.
            const std::uint64_t before = platform::DirReader::openedCount();
            const FolderMeasure again = engine.measureFolder(t.path("A/S"), true, "*");
            if (platform::DirReader::openedCount() != before)
                return 3;
            return again.bytes == total && again.unreadable == measured.unreadable ? 0 : 4;
        });
        if (!closed.isEmpty())
            chmod(t.path(closed).c_str(), 0755);
        if (!noSearch.isEmpty())
            chmod(t.path(noSearch).c_str(), 0755);
        QCOMPARE(failed, 0);
    }

    // A chain of 50,000 folders, measured by a caller with a small stack on one thread and on
    // several: depth costs memory, not call stack, and every level counts. (A walk that recursed
    // per level would overflow 256 KiB within a thousand levels.)
    void deepChainOnASmallStack_data() { threadRows(); }

    void deepChainOnASmallStack()
    {
        QFETCH(int, threads);
        Tree t;
        constexpr int Levels = 50000;
        const std::string top = makeChain(t.root(), "d", Levels, 1, 777, false).front();
        std::string middlePath = top;
        for (int level = 0; level < Levels / 2; ++level)
            middlePath += "/d";
        std::int64_t total = -1;
        std::int64_t middle = -1;
        onThreadWithStack(256 * 1024, [&] {
            SizeEngine engine;
            engine.setThreadCount(threads);
            total = engine.GetDirweight(top, true, "*");
            const TDirweight *entry = engine.folderCache().find(middlePath + "/", "*");
            middle = entry ? entry->GetFilterSize("*") : -1;
        });
        QCOMPARE(total, std::int64_t(Levels + 777));
        QCOMPARE(middle, std::int64_t(Levels / 2 + 777));
        removeChain(top, "d");
    }

    // 2,000 levels of 255-byte names: the cache keeps each name once, so what it holds grows with
    // the names, a few times their bytes, where their full paths would add up to 500 MB.
    void cacheGrowsWithNamesNotPaths_data() { threadRows(); }

    void cacheGrowsWithNamesNotPaths()
    {
        QFETCH(int, threads);
        Tree t;
        constexpr int Levels = 2000;
        const std::string name(255, 'n');
        const std::string top = makeChain(t.root(), name, Levels, 1, 777, false).front();
        SizeEngine engine;
        engine.setThreadCount(threads);
        QCOMPARE(engine.GetDirweight(top, true, "*"), std::int64_t(Levels + 777));
        std::string bottom = top;
        for (int level = 1; level < Levels; ++level)
            bottom += "/" + name;
        const TDirweight *deepest = engine.folderCache().find(bottom + "/", "*");
        QVERIFY(deepest);
        QCOMPARE(deepest->GetFilterSize("*"), std::int64_t(1 + 777));
        const std::size_t names = std::size_t(Levels) * (name.size() + 1) + t.root().size();
        QVERIFY2(engine.folderCache().bytesHeld() < 4 * names,
                 std::to_string(engine.folderCache().bytesHeld()).c_str());
        removeChain(top, name);
    }

    // Cancel arrives through the event pump in the middle of the walk: the walk stops within one
    // entry, and no folder whose walk was cut short keeps a total.
    void cancelStoresNothingForCutWalks()
    {
        Tree t;
        t.file("A/first/one.bin", 1);
        t.file("A/first/deep/two.bin", 2);
        t.file("A/second/three.bin", 4);
        t.file("A/second/deep/four.bin", 8);
        SizeEngine engine;
        engine.setThreadCount(1); // the walk itself pumps only on one thread
        int pumps = 0;
        int pumpsAfterCancel = 0;
        PumpWith cancelling([&] {
            if (engine.cancelRequested()) {
                ++pumpsAfterCancel;
                return;
            }
            if (++pumps == 4)
                engine.requestCancel();
        });
        const std::int64_t partial = engine.GetDirweight(t.path("A"), true, "*", cancelling);
        QCOMPARE(pumpsAfterCancel, 0);
        QVERIFY(partial < 15);
        // Every cached total is complete; at least one folder was cut and has none.
        int cached = 0;
        SizeEngine fresh;
        for (const auto &[key, entry] : engine.folderCache().entries()) {
            const std::int64_t full = fresh.GetDirweight(key, false, "*");
            QCOMPARE(entry.GetFilterSize("*"), full);
            ++cached;
        }
        QVERIFY(cached < 4);

        // A cancel flag that is already set still lets a cached total through.
        if (!engine.folderCache().entries().empty()) {
            const std::string key = engine.folderCache().entries().begin()->first;
            engine.requestCancel();
            QCOMPARE(engine.GetDirweight(key, true, "*"), engine.folderCache().entries().at(key).GetFilterSize("*"));
        }
        engine.requestCancel();
        QCOMPARE(engine.GetDirweight(t.path("A"), false, "*"), 0);
    }

    // A is bound onto A/b/c: every walk that reaches c is inside A already, wherever it began,
    // and a total cached for c never stands in for that test.
    void cycleThroughTheStartOfAWalk_data() { threadRows(); }

    void cycleThroughTheStartOfAWalk()
    {
        RUN_IN_FRESH_PROCESS();
        Tree t;
        t.file("A/ten.bin", 10);
        t.file("A/b/hundred.bin", 100);
        t.folder("A/b/c");
        const std::string a = t.path("A");
        QFETCH(int, threads);
        const int failed = inPrivateMounts([&] {
            // A total cached for c while it was a plain folder.
            SizeEngine planted;
            planted.setThreadCount(threads);
            const std::string stale = a + "/b/c/stale.bin";
            close(open(stale.c_str(), O_WRONLY | O_CREAT, 0644));
            truncate(stale.c_str(), 999);
            if (planted.GetDirweight(a + "/b", true, "*") != 1099)
                return 6;
            unlink(stale.c_str());
            if (mount(a.c_str(), (a + "/b/c").c_str(), nullptr, MS_BIND, nullptr) != 0)
                return 77;
            SizeEngine engine;
            engine.setThreadCount(threads);
            if (engine.GetDirweight(a, true, "*") != 110)
                return 1;
            engine.ClearFolderCache();
            ScanProgress quiet;
            runScan(engine, a + "/b", true, "*", QStringLiteral("All files"), quiet);
            engine.ClearFolderCache("*"); // Refresh
            if (runScan(engine, a + "/b", false, "*", QStringLiteral("All files"), quiet).total != 100)
                return 2;
            if (runScan(engine, a, true, "*", QStringLiteral("All files"), quiet).total != 110)
                return 3;
            // A total for c from wherever it came must not be used where c is its own ancestor.
            if (planted.GetDirweight(a + "/b", true, "*") != 100)
                return 4;
            return planted.GetDirweight(a, true, "*") == 110 ? 0 : 5;
        });
        if (failed < 0)
            QSKIP("no mount namespace here");
        QCOMPARE(failed, 0);
    }

    // 30 levels of 200-byte names: from level 20 on, every path is longer than PATH_MAX.
    void pathsLongerThanPathMax_data() { threadRows(); }

    void pathsLongerThanPathMax()
    {
        QFETCH(int, threads);
        Tree t;
        const std::vector<std::string> levels = makeChain(t.root(), std::string(200, 'n'), 30, 0, 777);
        const std::string &start = levels[19];
        QVERIFY(levels.back().size() > PATH_MAX);
        SizeEngine engine;
        engine.setThreadCount(threads);
        QVERIFY(platform::isExistingFolder(start.c_str()));
        QVERIFY(!platform::isExistingFolder((start + "/missing").c_str()));
        QCOMPARE(engine.GetFolders(start), std::vector<std::string>{levels[20]});
        std::int64_t count = 0;
        QCOMPARE(engine.GetTotalFileSize(levels.back(), "*", count), 777);
        QCOMPARE(count, 1);
        QCOMPARE(engine.GetDirweight(start, true, "*"), 777);
        QCOMPARE(engine.folderCache().entries().at(levels[28] + "/").GetFilterSize("*"), 777);
        ScanProgress quiet;
        QCOMPARE(runScan(engine, start, false, "*.bin", QStringLiteral("bin"), quiet).total, 777);
        removeTree(levels.front());
    }

    // 2,000 levels under a limit of 64 open files: the walk gives back and reopens descriptors
    // of the levels above, and every file beside each subfolder still counts.
    void deeperThanTheDescriptorLimit_data() { threadRows(); }

    void deeperThanTheDescriptorLimit()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(int, threads);
        Tree t;
        const std::vector<std::string> levels = makeChain(t.root(), "d", 2000, 2, 777);
        const int result = withOpenFileLimit(64, [&] {
            SizeEngine engine;
            engine.setThreadCount(threads);
            const std::int64_t total = engine.GetDirweight(levels.front(), true, "*");
            if (total != 2 * 2000 + 777)
                return 1;
            return engine.folderCache().entries().at(levels[1000] + "/").GetFilterSize("*") == 2 * 1000 + 777 ? 0 : 2;
        });
        QCOMPARE(result, 0);
        removeTree(levels.front());
    }

    // A wide tree walked by several threads under small limits of open files: the threads share
    // the descriptors, wait for one or walk on themselves, and every folder counts, none of them
    // recorded as unreadable.
    void wideTreeUnderDescriptorLimits_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("threads");
        for (const int limit : {16, 24, 32}) {
            for (const int threads : {1, 4, 8}) {
                const QByteArray row = QByteArray::number(limit) + " files, " + QByteArray::number(threads) + " threads";
                QTest::newRow(row.constData()) << limit << threads;
            }
        }
    }

    void wideTreeUnderDescriptorLimits()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(int, limit);
        QFETCH(int, threads);
        Tree t;
        const std::int64_t total = makeWideTree(t.path("W"), 6, 3, 5);
        const int result = withOpenFileLimit(static_cast<rlim_t>(limit), [&] {
            SizeEngine engine;
            engine.setThreadCount(threads);
            const FolderMeasure measured = engine.measureFolder(t.path("W"), true, "*");
            if (measured.unreadable.count != 0)
                return 1;
            return measured.bytes == total ? 0 : 2;
        });
        QCOMPARE(result, 0);
    }

    // A user whose limit of processes refuses every thread, or all but a few: the walk goes on
    // with the threads it could start, down to the calling thread, with the same total.
    void threadsRefused_data()
    {
        QTest::addColumn<int>("processes");
        QTest::newRow("no thread") << 1;
        QTest::newRow("a few threads") << 3;
    }

    void threadsRefused()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(int, processes);
        Tree t;
        const std::int64_t total = makeWideTree(t.path("W"), 6, 3, 4);
        const QByteArray open = "chmod -R a+rX '" + QByteArray::fromStdString(t.root()) + "'";
        QCOMPARE(system(open.constData()), 0);
        const int result = asNobody([&] {
            const struct rlimit l = {static_cast<rlim_t>(processes), static_cast<rlim_t>(processes)};
            if (setrlimit(RLIMIT_NPROC, &l) != 0)
                return 97;
            SizeEngine engine;
            engine.setThreadCount(8);
            const FolderMeasure measured = engine.measureFolder(t.path("W"), true, "*");
            return measured.bytes == total && measured.unreadable.count == 0 ? 0 : 1;
        });
        QCOMPARE(result, 0);
    }

    // The walk listed S as a folder; before it is entered, S becomes a link to a large folder.
    void subfolderSwappedForALinkCountsAsTheLink()
    {
        Tree t;
        t.file("A/S/big.bin", 5000);
        t.file("A/keep.bin", 1);
        const std::string s = t.path("A/S");
        const QByteArray target = "../elsewhere";
        SizeEngine engine;
        engine.setThreadCount(1); // the walk itself pumps only on one thread
        bool swapped = false;
        PumpWith swapping([&] {
            if (!swapped) {
                swapped = rename(s.c_str(), t.path("elsewhere").c_str()) == 0
                          && ::symlink(target.constData(), s.c_str()) == 0;
            }
        });
        QCOMPARE(engine.GetDirweight(t.path("A"), true, "*", swapping), 1 + target.size());
        QVERIFY(swapped);
        QVERIFY(!engine.folderCache().entries().count(s + "/"));
        // Measured as the top of a walk, as the scan measures each subfolder it listed.
        QCOMPARE(engine.GetDirweight(s, true, "*"), target.size());
        QCOMPARE(engine.GetDirweight(s, true, "*.bin"), 0);
    }

    // A filter of 400 patterns costs the cache what "*" costs, but for one copy of its text:
    // every folder's total refers to the key the cache keeps once.
    void longPatternsAreKeptOnce_data() { threadRows(); }

    void longPatternsAreKeptOnce()
    {
        QFETCH(int, threads);
        Tree t;
        for (int i = 0; i < 2000; ++i)
            t.file("A/s" + QByteArray::number(i % 20) + "/d" + QByteArray::number(i) + "/f.e7", 10);
        std::string patterns;
        for (int i = 0; i < 400; ++i)
            patterns += (i ? ";*.e" : "*.e") + std::to_string(i);
        auto held = [&](const std::string &filter, const MeasureOptions &options) {
            SizeEngine engine;
            engine.setThreadCount(threads);
            engine.setMeasureOptions(options);
            ScanProgress quiet;
            [&] { QCOMPARE(runScan(engine, t.path("A"), true, filter, QString(), quiet).total, 20000); }();
            return engine.folderCache().bytesHeld();
        };
        for (const MeasureOptions &options : {MeasureOptions{}, MeasureOptions{true, ".git", false, false}}) {
            const std::size_t plain = held("*", options);
            const std::size_t patterned = held(patterns, options);
            const std::size_t keyBytes = sizeKey(patterns, options).size();
            // The key in the cache's set of keys and in its record of where walks began.
            QVERIFY2(patterned < plain + 3 * keyBytes, (std::to_string(patterned) + " against " + std::to_string(plain)).c_str());
        }
    }

    // Hard links once: two names of one file in two subfolders, its size past half the largest
    // total. Their sum would stop at the largest value; the folder's total is the file's size.
    void linksOnceTotalNearTheLargest_data() { threadRows(); }

    void linksOnceTotalNearTheLargest()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(int, threads);
        Tree t;
        t.folder("T");
        const std::string top = t.path("T");
        constexpr std::int64_t Size = (std::int64_t(1) << 62) + 12345;
        const int failed = inPrivateMounts([&] {
            if (mount("tmpfs", top.c_str(), "tmpfs", 0, nullptr) != 0)
                return 77;
            for (const char *folder : {"/A", "/A/b", "/A/c"})
                mkdir((top + folder).c_str(), 0755);
            const int fd = open((top + "/A/b/big").c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0 || ftruncate(fd, Size) != 0)
                return 77;
            close(fd);
            if (link((top + "/A/b/big").c_str(), (top + "/A/c/big").c_str()) != 0)
                return 77;
            SizeEngine engine;
            engine.setThreadCount(threads);
            engine.setMeasureOptions({false, "", false, true});
            if (engine.GetDirweight(top + "/A", false, "*") != Size)
                return 1;
            ScanProgress quiet;
            const ScanResult result = runScan(engine, top + "/A", false, "*", QStringLiteral("All files"), quiet);
            if (result.total != Size || result.bars.size() != 2)
                return 2;
            return result.bars[0].bytes == Size && result.bars[1].bytes == Size ? 0 : 3;
        });
        if (failed < 0)
            QSKIP("no mount namespace here");
        if (failed == 77)
            QSKIP("no tmpfs with files this large here");
        QCOMPARE(failed, 0);
    }

    // Two files of the largest size a file can have: no sum may wrap to a negative number.
    void sumsSaturateInsteadOfWrapping_data() { threadRows(); }

    void sumsSaturateInsteadOfWrapping()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(int, threads);
        Tree t;
        t.folder("T");
        const std::string top = t.path("T");
        constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
        const int failed = inPrivateMounts([&] {
            if (mount("tmpfs", top.c_str(), "tmpfs", 0, nullptr) != 0)
                return 77;
            mkdir((top + "/A").c_str(), 0755);
            mkdir((top + "/A/sub").c_str(), 0755);
            for (const char *name : {"/A/loose", "/A/sub/one", "/A/sub/two"}) {
                const int fd = open((top + name).c_str(), O_WRONLY | O_CREAT, 0644);
                if (fd < 0 || ftruncate(fd, Largest) != 0)
                    return 77;
                close(fd);
            }
            SizeEngine engine;
            engine.setThreadCount(threads);
            std::int64_t count = 0;
            if (engine.GetDirweight(top + "/A", true, "*") != Largest)
                return 1;
            if (engine.folderCache().entries().at(top + "/A/sub/").GetFilterSize("*") != Largest)
                return 2;
            ScanProgress quiet;
            const ScanResult result = runScan(engine, top + "/A", true, "*", QStringLiteral("All files"), quiet);
            if (result.total != Largest || result.bars.at(0).bytes != Largest || result.title.at(2).contains('-'))
                return 3;
            return engine.GetTotalFileSize(top + "/A", "*", count) == Largest ? 0 : 4;
        });
        if (failed < 0)
            QSKIP("no mount namespace here");
        if (failed == 77)
            QSKIP("no tmpfs with files of the largest size here");
        QCOMPARE(failed, 0);
    }

    // Listing the subfolders and summing the loose files pump and stop within one entry too.
    void cancelReachesListingAndSumming_data()
    {
        QTest::addColumn<bool>("listing");
        QTest::newRow("listing the subfolders") << true;
        QTest::newRow("summing the loose files") << false;
    }

    void cancelReachesListingAndSumming()
    {
        QFETCH(bool, listing);
        Tree t;
        for (int k = 0; k < 20; ++k) {
            t.folder("A/folder" + QByteArray::number(k));
            t.file("A/file" + QByteArray::number(k), 1);
        }
        SizeEngine engine;
        int pumps = 0;
        int pumpsAfterCancel = 0;
        PumpWith cancelling([&] {
            if (engine.cancelRequested())
                ++pumpsAfterCancel;
            else if (++pumps == 5)
                engine.requestCancel();
        });
        std::int64_t count = 0;
        const std::size_t seen = listing ? engine.GetFolders(t.path("A"), cancelling).size()
                                         : static_cast<std::size_t>(engine.GetTotalFileSize(
                                               t.path("A"), "*", count, nullptr, cancelling));
        QCOMPARE(pumps, 5);
        QCOMPARE(pumpsAfterCancel, 0);
        QVERIFY(seen <= 5);
    }
};

QTEST_APPLESS_MAIN(TestSizeEngine)
#include "tst_sizeengine.moc"
