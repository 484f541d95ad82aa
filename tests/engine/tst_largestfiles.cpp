/*
 * Tests how the largest files are chosen. LargestFiles keeps the n best offers, ranked by size and
 * then by path. Several LargestFiles merge into one answer, and findLargestFiles walks a real
 * fixture tree through a SizeEngine on one or four threads. Each test builds its input, runs the
 * collector or the walk, and compares rows turned into "path=bytes" text by described. The walk
 * tests also check the filter, the total of all matched bytes, the depth limit, hard links counted
 * once, unreadable file sizes, and the file and folder ids on each row.
 */
#include "FreshProcess.h"
#include "Tree.h"
#include "engine/measure/FindLargestFiles.h"
#include "engine/measure/LargestFiles.h"
#include "engine/results/Scan.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One file handed to a collector: a folder path that ends in a slash, the file name, and its size
// in bytes.
struct Offer {
    std::string folder;
    std::string name;
    std::int64_t bytes;
};

// Paths and sizes of rows, "path=bytes".
QStringList described(const std::vector<FileRow> &rows)
{
    QStringList list;
    for (const FileRow &row : rows)
        list << QString::fromStdString(row.path) + QLatin1Char('=') + QString::number(row.bytes);
    return list;
}

// Prefix that every offer's folder starts with. Collectors get its length, and the expected rows
// show listed paths without it: folder "/top/b/" with name "big" lists as "b/big".
const std::string Top = "/top/";

// Many files with few distinct sizes, so ties decide most places.
std::vector<Offer> manyOffers()
{
    std::vector<Offer> offers;
    // Fixed seed, so every run sees the same sizes.
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        // Spreads files over 37 folders, and two of every three go one level deeper under "e/".
        // Files with i % 3 == 0 (i = 0, 3, 6, ...) stay directly in the folder, so paths of
        // different depths compete.
        const std::string folder = Top + "d" + std::to_string(i % 37) + "/" + (i % 3 ? "e/" : "");
        // Sizes fall in 0 to 19, so about 250 of the 5000 files share each size and ties decide
        // most places.
        offers.push_back({folder, "f" + std::to_string(i), static_cast<std::int64_t>(random() % 20)});
    }
    return offers;
}

} // namespace

class TestLargestFiles : public QObject {
    Q_OBJECT

private slots:
    void keepsTheLargestInRankOrder_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QStringList>("expected");
        // With n = 10 all six offers are kept, and the three 7-byte files are ordered by path.
        QTest::newRow("fewer files than asked") << 10 << QStringList{"b/big=50", "a=7", "b/a=7", "b/a0=7", "z=1", "e=0"};
        QTest::newRow("ties cut by path") << 3 << QStringList{"b/big=50", "a=7", "b/a=7"};
        QTest::newRow("one") << 1 << QStringList{"b/big=50"};
        // n = 0 keeps nothing at all.
        QTest::newRow("none") << 0 << QStringList{};
    }

    void keepsTheLargestInRankOrder()
    {
        QFETCH(int, n);
        QFETCH(QStringList, expected);
        // "b/" + "a0" against "b/a": a path that another extends ranks after it.
        const std::vector<Offer> offers = {{Top, "z", 1}, {Top + "b/", "a0", 7}, {Top, "e", 0},
                                           {Top + "b/", "big", 50}, {Top + "b/", "a", 7}, {Top, "a", 7}};
        // The second argument is the length of Top; the expected rows show it is cut from each
        // folder to form the listed path.
        LargestFiles kept(static_cast<std::size_t>(n), Top.size());
        for (const Offer &o : offers)
            kept.offer(o.folder, o.name, o.bytes);
        // take() hands back the kept rows in rank order, biggest first.
        QCOMPARE(described(kept.take()), expected);
    }

    // However the files are dealt out among threads and in whatever order, the merged result is
    // the same, and it is the first n of all files sorted by rank.
    void mergedResultDoesNotDependOnTheDeal()
    {
        const std::vector<Offer> offers = manyOffers();
        std::vector<FileRow> all;
        for (const Offer &o : offers)
            all.push_back({o.folder.substr(Top.size()) + o.name, o.bytes, {}});
        std::sort(all.begin(), all.end(), ranksBefore);
        all.resize(100);

        // Each part count shuffles with its own seed and deals the files round-robin, file i to
        // collector i % parts. Every collector therefore sees a different subset in a different
        // order.
        for (int parts : {1, 4}) {
            std::vector<Offer> shuffled = offers;
            std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(static_cast<unsigned>(parts)));
            std::vector<LargestFiles> threads(static_cast<std::size_t>(parts), LargestFiles(100, Top.size()));
            for (std::size_t i = 0; i < shuffled.size(); ++i)
                threads[i % threads.size()].offer(shuffled[i].folder, shuffled[i].name, shuffled[i].bytes);
            // Folding every collector into the first must give the same 100 rows as the full sort.
            for (std::size_t i = 1; i < threads.size(); ++i)
                threads[0].merge(threads[i]);
            QCOMPARE(described(threads[0].take()), described(all));
        }
    }

    // A fixture tree walked on 1 and on 4 threads: the same list, the loose files included, equal
    // sizes by path, and the filter applied.
    void largestBeneathAFolder_data()
    {
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<int>("n");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<qint64>("total");
        // The total counts every matched byte, not just the listed ones:
        // 500+500+400+500+9000+1+0+10 = 10911.
        QTest::newRow("all files") << QByteArray("*") << 5
                                   << QStringList{"b/deep/er/big.iso=9000", "a/x.txt=500", "b/x.txt=500", "loose.txt=500",
                                                  "a/y.jpg=400"}
                                   << qint64(10911);
        // Four .txt files match, totalling 500+500+500+10 = 1510; n = 3 leaves out c/t.txt.
        QTest::newRow("a filter") << QByteArray("*.txt") << 3
                                  << QStringList{"a/x.txt=500", "b/x.txt=500", "loose.txt=500"} << qint64(1510);
        // Only two .jpg files exist, so asking for 100 lists both, the 0-byte one included.
        QTest::newRow("more asked than there are") << QByteArray("*.jpg") << 100 << QStringList{"a/y.jpg=400", "c/z.jpg=0"}
                                                   << qint64(400);
    }

    void largestBeneathAFolder()
    {
        QFETCH(QByteArray, filter);
        QFETCH(int, n);
        QFETCH(QStringList, expected);
        QFETCH(qint64, total);
        Tree t;
        t.file("W/loose.txt", 500);
        t.file("W/a/x.txt", 500);
        t.file("W/a/y.jpg", 400);
        t.file("W/b/x.txt", 500);
        t.file("W/b/deep/er/big.iso", 9000);
        t.file("W/b/deep/small.bin", 1);
        t.file("W/c/z.jpg", 0);
        t.file("W/c/t.txt", 10);
        // The same fixture on one and on four threads must give identical rows and totals.
        for (int threads : {1, 4}) {
            SizeEngine engine;
            engine.setThreadCount(threads);
            ScanProgress quiet;
            // The data row's filter string becomes the pattern; the options are left at their
            // defaults.
            const MeasureRequest request(t.path("W"), {QStringLiteral("Filter"), filter.toStdString(), {}}, {});
            const LargestFilesResult found = findLargestFiles(engine, request, static_cast<std::size_t>(n), quiet);
            QCOMPARE(described(found.files), expected);
            QCOMPARE(found.total, total);
            QVERIFY(!found.cancelled);
        }
    }

    // A file whose size cannot be read (its folder may be listed but not searched) is counted as
    // unreadable, as a scan counts it, and not listed as a file of 0 bytes.
    void unreadableSizeIsNotListed_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("directlyIn");
        for (const int threads : {1, 4}) {
            QTest::addRow("beneath, %d threads", threads) << threads << false;
            QTest::addRow("directly in, %d threads", threads) << threads << true;
        }
    }

    void unreadableSizeIsNotListed()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(int, threads);
        QFETCH(bool, directlyIn);
        Tree t;
        t.file("W/ok.bin", 100);
        t.file("W/closed/n.bin", 70);
        t.file("W/closed/m.bin", 30);
        // 0644 drops the search bit. The folder can still be listed, but its files cannot be
        // stat'ed by a user other than root.
        QCOMPARE(chmod(t.path("W/closed").c_str(), 0644), 0);
        // Lets the child, which may run as another user, reach the tree's root.
        chmod(t.root().c_str(), 0755);
        const std::string folder = t.path(directlyIn ? "W/closed" : "W");
        // The walk runs in a forked child so that it can give up root. Its exit status carries the
        // verdict back to the parent.
        const pid_t child = fork();
        if (child == 0) {
            // Root ignores permission bits, so a root child switches to group and user 65534
            // first; exit 98 reports that the switch failed.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(98);
            SizeEngine engine;
            engine.setThreadCount(threads);
            ScanProgress quiet;
            const MeasureRequest request(folder, {QStringLiteral("All files"), "*", {}}, {});
            const LargestFilesResult found =
                findLargestFiles(engine, request, 10, quiet, directlyIn ? Depth::DirectlyIn : Depth::Whole);
            // Walking all of W lists only ok.bin; walking the closed folder directly lists
            // nothing.
            const std::int64_t listed = directlyIn ? 0 : 1;
            if (found.files.size() != static_cast<std::size_t>(listed) || (listed && found.files[0].path != "ok.bin"))
                _exit(1);
            // Both closed files count as unreadable. The total holds only ok.bin's 100 bytes, or 0
            // when ok.bin is outside the walk.
            if (found.unreadable.count != 2 || found.total != listed * 100)
                _exit(2);
            // As the scan counts them.
            const ScanResult scan = runScan(engine, request, false, quiet);
            // Exits 0 only if the scan agrees on the unreadable count and the total; exit codes 1,
            // 2 and 3 tell which check failed.
            _exit(scan.unreadable.count == 2 && scan.total == found.total ? 0 : 3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // Restores the search bit whatever the child did, before any check below can end the test
        // early.
        chmod(t.path("W/closed").c_str(), 0755);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // Each listed file says which file it is and which folder holds it under the name listed, so
    // that moving it to the trash finds that one; a file with several names, listed once, names
    // the folder of the name it is listed under.
    void rowsNameTheirFileAndFolder_data()
    {
        QTest::addColumn<bool>("linksOnce");
        QTest::addColumn<int>("threads");
        QTest::addColumn<QStringList>("expected");
        // With hard links once, b/n.bin, a second name of a/n.bin, drops out, and its 300 bytes
        // appear only under a/n.bin.
        const QStringList once = {"a/n.bin=300", "b/other.bin=200", "loose.bin=100"};
        const QStringList each = {"a/n.bin=300", "b/n.bin=300", "b/other.bin=200", "loose.bin=100"};
        for (const int threads : {1, 4}) {
            QTest::addRow("each name, %d threads", threads) << false << threads << each;
            QTest::addRow("hard links once, %d threads", threads) << true << threads << once;
        }
    }

    void rowsNameTheirFileAndFolder()
    {
        QFETCH(bool, linksOnce);
        QFETCH(int, threads);
        QFETCH(QStringList, expected);
        Tree t;
        t.file("W/loose.bin", 100);
        t.file("W/a/n.bin", 300);
        t.file("W/b/other.bin", 200);
        // Gives a/n.bin a second name in b; both names refer to the same inode.
        QCOMPARE(link(t.path("W/a/n.bin").c_str(), t.path("W/b/n.bin").c_str()), 0);
        MeasureOptions options;
        options.linksOnce = linksOnce;
        SizeEngine engine;
        engine.setThreadCount(threads);
        ScanProgress quiet;
        const MeasureRequest request(t.path("W"), {QStringLiteral("All files"), "*", {}}, options);
        // DirectlyIn sees only the loose file in W itself.
        for (const Depth depth : {Depth::Whole, Depth::DirectlyIn}) {
            const LargestFilesResult found = findLargestFiles(engine, request, 10, quiet, depth);
            QCOMPARE(described(found.files), depth == Depth::Whole ? expected : QStringList{"loose.bin=100"});
            for (const FileRow &row : found.files) {
                const std::string path = t.path("W/" + QByteArray::fromStdString(row.path));
                struct stat file = {};
                struct stat folder = {};
                QCOMPARE(lstat(path.c_str(), &file), 0);
                // The holding folder is the path up to its last slash. Both ids are compared as
                // device and inode from lstat, so a hard link's row must name the folder of the
                // name it is listed under.
                QCOMPARE(lstat(path.substr(0, path.rfind('/')).c_str(), &folder), 0);
                QVERIFY2(row.ids.item == (platform::FolderId{file.st_dev, file.st_ino}), row.path.c_str());
                QVERIFY2(row.ids.folder == (platform::FolderId{folder.st_dev, folder.st_ino}), row.path.c_str());
            }
        }
    }
};

QTEST_MAIN(TestLargestFiles)
#include "tst_largestfiles.moc"
