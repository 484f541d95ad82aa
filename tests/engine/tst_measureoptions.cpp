#include "Tree.h"
#include "engine/measure/FindLargestFiles.h"
#include "engine/measure/SizeEngine.h"
#include "engine/request/MeasureOptions.h"
#include "engine/request/MeasurePolicy.h"
#include "engine/results/LargestFilesScan.h"
#include "engine/results/Scan.h"
#include "platform/DirReader.h"

#include <QTest>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>

Q_DECLARE_METATYPE(MeasureOptions)

namespace {

MeasureOptions options(bool oneFileSystem, const char *skip, bool diskUsage, bool linksOnce)
{
    return {oneFileSystem, skip, diskUsage, linksOnce};
}

platform::FileStat file(std::int64_t size, std::int64_t blocks, std::uint64_t links, ino_t inode)
{
    return {size, blocks, links, {1, inode}};
}

// A folder of a small tree: its files (inode, bytes) and its subfolders.
struct Folder {
    std::vector<std::pair<ino_t, std::int64_t>> files;
    std::vector<int> subfolders;
};

// Measures folder f of tree with links once, merging subfolders' sets in the order given, as a
// walk of several threads may finish them; every folder's total lands in totals.
std::int64_t measure(const std::vector<Folder> &tree, int f, const MeasurePolicy &policy, LinkSet &links,
                     std::vector<std::int64_t> &totals, std::mt19937 &order)
{
    std::int64_t total = 0;
    std::vector<int> subs = tree[f].subfolders;
    std::shuffle(subs.begin(), subs.end(), order);
    for (const int sub : subs) {
        LinkSet below;
        total += measure(tree, sub, policy, below, totals, order);
        total = withoutTwiceCounted(total, links.absorb(below));
    }
    std::vector<std::pair<ino_t, std::int64_t>> files = tree[f].files;
    std::shuffle(files.begin(), files.end(), order);
    for (const auto &[inode, bytes] : files)
        total += policy.fileBytes(file(bytes, 0, 3, inode), links);
    totals[f] = total;
    return total;
}

} // namespace

class TestMeasureOptions : public QObject {
    Q_OBJECT

private slots:
    void textForms_data()
    {
        QTest::addColumn<MeasureOptions>("options");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("description");
        QTest::newRow("defaults") << options(false, "", false, false) << "" << "";
        QTest::newRow("blank skip is no skip") << options(false, " ; ;", false, false) << "" << "";
        QTest::newRow("one file system") << options(true, "", false, false) << "one-file-system" << "one file system";
        QTest::newRow("skip trimmed") << options(false, " .git ;; node_modules; ", false, false)
                                      << "skip=.git;node_modules" << "skipping .git;node_modules";
        QTest::newRow("all four") << options(true, "*.snapshot", true, true)
                                  << "one-file-system\ndisk-usage\nlinks-once\nskip=*.snapshot"
                                  << "one file system \u00B7 skipping *.snapshot \u00B7 disk usage \u00B7 hard links once";
    }

    void textForms()
    {
        QFETCH(MeasureOptions, options);
        QFETCH(QString, key);
        QFETCH(QString, description);
        QCOMPARE(QString::fromStdString(options.keyText()), key);
        QCOMPARE(QString::fromStdString(options.description()), description);
        QCOMPARE(options.isDefault(), key.isEmpty());
    }

    // Every title and list heading names the filter and the options from one function, and a
    // list's byte column says what it counts.
    void titlesNameTheOptions_data()
    {
        QTest::addColumn<MeasureOptions>("options");
        QTest::addColumn<QString>("filterLine");
        QTest::addColumn<QString>("bytesTitle");
        QTest::newRow("defaults") << options(false, "", false, false) << "Filter: Text" << "Bytes";
        QTest::newRow("one file system") << options(true, "", false, false) << "Filter: Text \u00B7 one file system"
                                         << "Bytes";
        QTest::newRow("skip") << options(false, " .git ;", false, false) << "Filter: Text \u00B7 skipping .git"
                              << "Bytes";
        QTest::newRow("disk usage") << options(false, "", true, false) << "Filter: Text \u00B7 disk usage"
                                    << "Bytes on disk";
        QTest::newRow("all four") << options(true, "S", true, true)
                                  << "Filter: Text \u00B7 one file system \u00B7 skipping S \u00B7 disk usage \u00B7 "
                                     "hard links once"
                                  << "Bytes on disk";
    }

    void titlesNameTheOptions()
    {
        QFETCH(MeasureOptions, options);
        QFETCH(QString, filterLine);
        QFETCH(QString, bytesTitle);
        Tree t;
        t.file("A/S/s.txt", 10);
        t.file("A/R/r.txt", 7);
        t.file("A/loose.txt", 1);
        const MeasureRequest request(t.path("A"), {QStringLiteral("Text"), "*.txt", {}}, options);
        QCOMPARE(filterTitleLine(request), filterLine);
        QCOMPARE(bytesColumnTitle(request.options()), bytesTitle);
        SizeEngine engine;
        ScanProgress quiet;
        QCOMPARE(runScan(engine, request, true, quiet).title.value(1), filterLine);
        const LargestFilesResult found = findLargestFiles(engine, request, 2, quiet);
        const ScanResult listed = largestFilesAsScan(request, found);
        QCOMPARE(listed.title.value(1), filterLine);
        // The list says how many files it lists.
        QCOMPARE(listed.fileCount, std::int64_t(found.files.size()));
        QCOMPARE(listed.fileCount, std::int64_t(2));
    }

    // A total is keyed by the filter string alone at the defaults, and by a key no filter string
    // can spell otherwise; option sets that measure alike share it.
    void sizeKeysKeepSettingsApart()
    {
        QCOMPARE(sizeKey("*.jpg", {}), std::string("*.jpg"));
        const std::vector<MeasureOptions> sets{options(true, "", false, false), options(false, ".git", false, false),
                                               options(false, "", true, false), options(false, "", false, true),
                                               options(true, ".git", true, true)};
        std::vector<std::string> keys{sizeKey("*.jpg", {})};
        for (const MeasureOptions &o : sets)
            keys.push_back(sizeKey("*.jpg", o));
        std::vector<std::string> distinct = keys;
        std::sort(distinct.begin(), distinct.end());
        QCOMPARE(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), std::ptrdiff_t(keys.size()));
        QCOMPARE(sizeKey("*", options(false, " .git ;", false, false)), sizeKey("*", options(false, ".git", false, false)));
        QVERIFY(sizeKey("*", options(false, ".git", false, false)) != sizeKey("*;.git", {}));
    }

    void skippedFolderNames_data()
    {
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("exact name") << ".git;node_modules" << "node_modules" << true;
        QTest::newRow("other name") << ".git;node_modules" << "src" << false;
        QTest::newRow("case counts") << ".git" << ".GIT" << false;
        QTest::newRow("wildcard") << "*.snapshot" << "daily.snapshot" << true;
        QTest::newRow("one character") << "cache?" << "cache1" << true;
        QTest::newRow("pieces trimmed") << " .git ; tmp " << "tmp" << true;
        QTest::newRow("no patterns") << "" << ".git" << false;
        QTest::newRow("only separators") << ";;" << "" << false;
    }

    void skippedFolderNames()
    {
        QFETCH(QString, patterns);
        QFETCH(QString, name);
        QFETCH(bool, skipped);
        // On one file system too: the name decides before the device is looked at, so a skipped
        // folder is never opened.
        const MeasurePolicy policy(options(true, patterns.toUtf8().constData(), false, false));
        bool deviceAsked = false;
        const char *leftOut = policy.leftOut(name.toUtf8().constData(), 1, [&] {
            deviceAsked = true;
            return dev_t(1);
        });
        QCOMPARE(leftOut ? QString::fromLatin1(leftOut) : QString(), skipped ? QStringLiteral("skipped") : QString());
        QCOMPARE(deviceAsked, !skipped);
    }

    void devicesEntered()
    {
        bool deviceAsked = false;
        const auto other = [&] {
            deviceAsked = true;
            return dev_t(2);
        };
        QCOMPARE(MeasurePolicy({}).leftOut("a", 1, other), nullptr);
        QVERIFY(!deviceAsked);
        const MeasurePolicy oneFileSystem(options(true, "", false, false));
        QCOMPARE(oneFileSystem.leftOut("a", 1, [] { return dev_t(1); }), nullptr);
        QCOMPARE(QString::fromLatin1(oneFileSystem.leftOut("a", 1, other)), QStringLiteral("other file system"));
    }

    void bytesOfAFile_data()
    {
        QTest::addColumn<bool>("diskUsage");
        QTest::addColumn<bool>("linksOnce");
        QTest::addColumn<QList<qint64>>("bytes"); // of a sparse file, then of each name of a linked one
        QTest::newRow("apparent, every name") << false << false << QList<qint64>{1 << 20, 300, 300, 300};
        QTest::newRow("disk usage") << true << false << QList<qint64>{4096, 512, 512, 512};
        QTest::newRow("links once") << false << true << QList<qint64>{1 << 20, 300, 0, 0};
        QTest::newRow("disk usage, links once") << true << true << QList<qint64>{4096, 512, 0, 0};
    }

    void bytesOfAFile()
    {
        QFETCH(bool, diskUsage);
        QFETCH(bool, linksOnce);
        QFETCH(QList<qint64>, bytes);
        const MeasurePolicy policy(options(false, "", diskUsage, linksOnce));
        LinkSet links;
        QList<qint64> got{policy.fileBytes(file(1 << 20, 8, 1, 10), links)};
        for (int name = 0; name < 3; ++name)
            got << policy.fileBytes(file(300, 1, 3, 20), links);
        QCOMPARE(got, bytes);
        // A file with one name is never looked up: the same inode again counts again.
        QCOMPARE(policy.fileBytes(file(1 << 20, 8, 1, 10), links), bytes.front());
    }

    void allocatedBytesSaturate()
    {
        const MeasurePolicy policy(options(false, "", true, false));
        LinkSet links;
        QCOMPARE(policy.fileBytes(file(0, std::numeric_limits<std::int64_t>::max() / 256, 1, 1), links),
                 std::numeric_limits<std::int64_t>::max());
    }

    // Every folder counts each linked file once beneath it, whichever order its subfolders
    // finish in: per-folder totals do not depend on the walk's threads.
    void linkedFilesCountOncePerFolderInAnyOrder()
    {
        // 0: files 1 (100), 2 (7); subfolders 1 and 2.  1: files 1, 3 (50); subfolder 3.
        // 2: files 3, 4 (9).  3: files 1, 2.
        const std::vector<Folder> tree{{{{1, 100}, {2, 7}}, {1, 2}},
                                       {{{1, 100}, {3, 50}}, {3}},
                                       {{{3, 50}, {4, 9}}, {}},
                                       {{{1, 100}, {2, 7}}, {}}};
        const std::vector<std::int64_t> expected{166, 157, 59, 107};
        const MeasurePolicy policy(options(false, "", false, true));
        for (unsigned seed = 0; seed < 50; ++seed) {
            std::mt19937 order(seed);
            std::vector<std::int64_t> totals(tree.size());
            LinkSet links;
            measure(tree, 0, policy, links, totals, order);
            QCOMPARE(totals, expected);
            QCOMPARE(links.size(), std::size_t(4));
        }
    }

    // A total measured under one setting is never served under another, and a Refresh under one
    // setting leaves the others' totals cached.
    void cachedTotalsBelongToTheirSetting()
    {
        Tree t;
        t.file("A/S/T/t.txt", 1000);
        t.file("A/S/s.txt", 10);
        const std::string a = t.path("A");
        const std::string s = t.path("A/S");
        const MeasureOptions diskUsage = options(false, "", true, false);
        SizeEngine engine;
        engine.setThreadCount(1);
        auto walked = [&](const std::string &path) {
            const std::uint64_t before = platform::DirReader::openedCount();
            engine.GetDirweight(path, true, "*");
            return platform::DirReader::openedCount() - before;
        };
        QVERIFY(walked(a) > 0);
        QCOMPARE(walked(s), 0u); // cached by the walk of A
        engine.setMeasureOptions(diskUsage);
        QVERIFY(walked(s) > 0);
        engine.ClearFolderCache("*");
        engine.setMeasureOptions({});
        QCOMPARE(walked(s), 0u);
        engine.ClearFolderCache("*");
        QVERIFY(walked(s) > 0);
    }

    // With hard links once the folder on show is walked as one; its subfolders' bars then come
    // from what that walk cached, not from a second walk.
    void linksOnceScanReadsEachFolderOnce()
    {
        Tree t;
        t.file("A/S/T/t.txt", 1000);
        t.file("A/S/s.txt", 10);
        t.file("A/R/r.txt", 7);
        t.file("A/loose.txt", 1);
        auto opened = [&](const MeasureOptions &o) {
            SizeEngine engine;
            engine.setThreadCount(1);
            engine.setMeasureOptions(o);
            ScanProgress quiet;
            const std::uint64_t before = platform::DirReader::openedCount();
            const ScanResult result = runScan(engine, t.path("A"), true, "*", QString(), quiet);
            [&] { QCOMPARE(result.total, 1018); }();
            return platform::DirReader::openedCount() - before;
        };
        QCOMPARE(opened(options(false, "", false, true)), opened({}) + 1); // the folder itself, once more
    }
};

QTEST_GUILESS_MAIN(TestMeasureOptions)
#include "tst_measureoptions.moc"
