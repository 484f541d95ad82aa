#include "Tree.h"
#include "engine/SizeEngine.h"
#include "platform/DirReader.h"
#include "platform/EventPump.h"

#include <QTest>

#include <algorithm>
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

} // namespace

class TestSizeEngine : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { platform::SetPumpHook({}); }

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
        QVERIFY(engine.FFolderCache.empty());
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
        QVERIFY(withSlash.FFolderCache.size() == without.FFolderCache.size());
        for (const auto &[key, entry] : without.FFolderCache) {
            QVERIFY(key.ends_with('/') && !key.ends_with("//"));
            QVERIFY(withSlash.FFolderCache.count(key));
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
        QVERIFY(!engine.FFolderCache.count(a + "/"));
        QCOMPARE(engine.FFolderCache.at(a + "/S/").GetFilterSize("*"), 11100);
        QCOMPARE(engine.FFolderCache.at(a + "/S/T/").GetFilterSize("*"), 11000);
        QCOMPARE(engine.FFolderCache.at(a + "/S/T/U/").GetFilterSize("*"), 10000);
        QCOMPARE(engine.FFolderCache.at(a + "/R/").GetFilterSize("*"), 7);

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
        const TDirweight &b = engine.FFolderCache.at(t.path("A/B/"));
        QCOMPARE(b.GetFilterSize("*.jpg"), 10);
        QCOMPARE(b.GetFilterSize("*.JPG"), 1000);

        engine.ClearFolderCache("*.jpg");
        QVERIFY(!b.FilterHasSizeInfo("*.jpg"));
        QCOMPARE(b.GetFilterSize("*.JPG"), 1000);
        QCOMPARE(engine.FFolderCache.size(), 1u);
        engine.ClearFolderCache("*.JPG");
        QCOMPARE(engine.FFolderCache.size(), 1u); // an entry without sizes stays
        engine.ClearFolderCache();
        QVERIFY(engine.FFolderCache.empty());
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
        QVERIFY(!engine.FFolderCache.count(t.path("A/link/")));
    }

    void folderThatContainsItsAncestorIsNotEnteredAgain()
    {
        Tree t;
        t.file("A/B/x.bin", 100);
        t.folder("A/B/C");
        // A bind mount needs privileges; where there are none the loop cannot be made.
        const QByteArray mount = "mount --bind " + QByteArray::fromStdString(t.path("A")) + " "
                                 + QByteArray::fromStdString(t.path("A/B/C")) + " 2>/dev/null";
        if (geteuid() != 0 || system(mount.constData()) != 0)
            QSKIP("bind mounts are not possible here");
        SizeEngine engine;
        const std::int64_t total = engine.GetDirweight(t.path("A"), true, "*");
        system(("umount " + QByteArray::fromStdString(t.path("A/B/C"))).constData());
        QCOMPARE(total, 100); // the mount leads back to A, which is not entered again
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

    void kernelFileSystemsAreNotEntered()
    {
        if (!platform::IsExistingFolder("/proc/self"))
            QSKIP("no /proc here");
        SizeEngine engine;
        std::int64_t count = 0;
        QCOMPARE(enumerations([&] {
            QVERIFY(engine.GetFolders("/proc").empty());
            QCOMPARE(engine.GetTotalFileSize("/proc", "*", count), 0);
            QCOMPARE(engine.GetDirweight("/proc", true, "*"), 0);
        }), 0u);
    }

    void unreadableFolderCountsZeroAndIsCached()
    {
        Tree t;
        t.file("A/closed/x.bin", 50);
        t.file("A/open/y.bin", 5);
        chmod(t.root().c_str(), 0755);
        chmod(t.path("A/closed").c_str(), 0);
        // Permissions do not bind root: measure as an ordinary user in a child process then.
        const bool asRoot = geteuid() == 0;
        const pid_t child = asRoot ? fork() : 0;
        if (child == 0) {
            if (asRoot && setuid(65534) != 0)
                _exit(3);
            SizeEngine engine;
            const bool ok = engine.GetDirweight(t.path("A"), true, "*") == 5
                            && engine.FFolderCache.at(t.path("A/closed/")).GetFilterSize("*") == 0;
            if (asRoot)
                _exit(ok ? 0 : 1);
            QVERIFY(ok);
        } else {
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        }
        chmod(t.path("A/closed").c_str(), 0755);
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
        int pumps = 0;
        int pumpsAfterCancel = 0;
        platform::SetPumpHook([&] {
            if (engine.FCancelScan) {
                ++pumpsAfterCancel;
                return;
            }
            if (++pumps == 4)
                engine.FCancelScan = true;
        });
        const std::int64_t partial = engine.GetDirweight(t.path("A"), true, "*");
        QCOMPARE(pumpsAfterCancel, 0);
        QVERIFY(partial < 15);
        // Every cached total is complete; at least one folder was cut and has none.
        int cached = 0;
        SizeEngine fresh;
        for (const auto &[key, entry] : engine.FFolderCache) {
            const std::int64_t full = fresh.GetDirweight(key, false, "*");
            QCOMPARE(entry.GetFilterSize("*"), full);
            ++cached;
        }
        QVERIFY(cached < 4);

        // A cancel flag that is already set still lets a cached total through.
        if (!engine.FFolderCache.empty()) {
            const std::string key = engine.FFolderCache.begin()->first;
            engine.FCancelScan = true;
            QCOMPARE(engine.GetDirweight(key, true, "*"), engine.FFolderCache.begin()->second.GetFilterSize("*"));
        }
        engine.FCancelScan = true;
        QCOMPARE(engine.GetDirweight(t.path("A"), false, "*"), 0);
    }
};

QTEST_APPLESS_MAIN(TestSizeEngine)
#include "tst_sizeengine.moc"
