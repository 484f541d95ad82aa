/*
 * Tests how scan exports are read. readExport turns a JSON export file into a StoredTree, and a
 * MeasureRequest that carries that tree makes SizeEngine and findLargestFiles measure from it
 * instead of from the disk. Each test writes export text to a temporary file with writeFile and
 * reads it back. Malformed files must fail with an exact ImportError message, prefixed by the
 * file's path. Well-formed ones are reduced by shown() to a Shown value, so that a stored scan can
 * be compared with hand-counted numbers, with a live scan of a Tree built on disk, or with itself
 * after a round trip through exportScan.
 */
#include "Tree.h"
#include "engine/export/ExportWalk.h"
#include "engine/stored/ExportReader.h"
#include "engine/measure/FindLargestFiles.h"
#include "engine/request/MeasureOptions.h"
#include "engine/results/Scan.h"
#include "engine/measure/SizeEngine.h"
#include "engine/stored/StoredTree.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets MeasureOptions be a QTest data column so that QFETCH can hand it to the test functions.
Q_DECLARE_METATYPE(MeasureOptions)

namespace {

// What a scan shows, without the folder's own path: the bars' names (made relative), sizes and
// marks, the total and what could not be read.
struct Shown {
    // Bytes the scan counted in all, as ScanResult::total reports them.
    std::int64_t total = 0;
    // How many items the scan could not read, taken from ScanResult::unreadable.count.
    std::int64_t unreadable = 0;
    // One string per bar, "hex-name bytes mark", kept sorted so that two Shown values compare
    // independently of the order the bars arrived in.
    QStringList bars;

    // The defaulted comparison lets QCOMPARE check the whole value at once; the toString overload
    // below gives it text to print on a mismatch.
    bool operator==(const Shown &) const = default;
};

// Builds a Shown from a result. A bar whose data starts with '*' becomes just "*". Every other bar
// loses as many leading bytes as the folder string holds, so only its part below the folder is
// left. For example, bar "sub" of 20 bytes with no mark becomes "737562 20 ".
Shown shown(const ScanResult &result, const std::string &folder)
{
    Shown out{result.total, result.unreadable.count, {}};
    for (const ScanBar &bar : result.bars) {
        std::string data = bar.stringData;
        if (data.starts_with('*'))
            data = "*";
        else
            data = data.substr(folder.size());
        // Hex keeps names that hold tabs, quotes or bytes that are not UTF-8 comparable and
        // printable. A null leftOut becomes an empty mark, so the string always ends with a space
        // and the mark.
        out.bars << QString::fromLatin1(QByteArray::fromStdString(data).toHex()) + QLatin1Char(' ')
                        + QString::number(bar.bytes) + QLatin1Char(' ') + QLatin1String(bar.leftOut ? bar.leftOut : "");
    }
    out.bars.sort();
    return out;
}

// QCOMPARE finds this overload for Shown and prints its result when two values differ;
// QTest::toString returns a copy that QTest frees.
char *toString(const Shown &s)
{
    return QTest::toString(QStringLiteral("total %1, unreadable %2, bars %3")
                               .arg(s.total)
                               .arg(s.unreadable)
                               .arg(s.bars.join(QStringLiteral(" | "))));
}

// Writes the text as scan.json inside dir and returns its path in local 8-bit encoding. Throws if
// the file cannot be opened or is written only in part, so a test never reads a truncated export
// by mistake.
std::string writeFile(const QTemporaryDir &dir, const QByteArray &text)
{
    const std::string path = QFile::encodeName(dir.path()).toStdString() + "/scan.json";
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("cannot write the export");
    return path;
}

// Runs one scan of the request's folder and reduces it with shown(), using request.key() as the
// prefix to strip from bar names.
Shown scanOf(SizeEngine &engine, const MeasureRequest &request)
{
    ScanProgress progress;
    return shown(runScan(engine, request, false, progress), request.key());
}

// Fills the four options in a fixed order, which keeps the rows of the _data tables short.
MeasureOptions optionsOf(bool oneFileSystem, const char *skip, bool diskUsage, bool linksOnce)
{
    MeasureOptions o;
    o.oneFileSystem = oneFileSystem;
    o.skip = skip;
    o.diskUsage = diskUsage;
    o.linksOnce = linksOnce;
    return o;
}

// The tree the peers' exports in data/ were made of (see data/make-fixtures.sh).
void makePeersTree(const Tree &tree)
{
    // Builds an on-disk tree. Apparent sizes are 12, 5000, 5000 (a hard link), 1000000, 3, 5 and
    // 1, which makes 1011021 bytes when every name is counted.
    tree.folder("a/deep");
    tree.folder("b");
    tree.folder("skipme/inner");
    tree.file("a/one.txt", 12);
    tree.file("a/deep/z.bin", 5000);
    // A hard link, so b/z-link.bin and a/deep/z.bin share one inode; the linksOnce option counts
    // its 5000 bytes once.
    QVERIFY(link(tree.path("a/deep/z.bin").c_str(), tree.path("b/z-link.bin").c_str()) == 0);
    tree.file("b/sparse.img", 1000000);
    tree.file("skipme/inner/x.txt", 3);
    // A byte that is not UTF-8 and a tab in a name, which an export has to escape and a reader has
    // to restore.
    tree.file("odd\xffname\ttab", 5);
    // A quote and a backslash, the two characters that JSON strings must escape.
    tree.file("quote\"back\\slash", 1);
}

} // namespace

// Lets Shown be a data column for sameNameInOneFolder.
Q_DECLARE_METATYPE(Shown)

class TestImport : public QObject {
    Q_OBJECT

private slots:
    void badFiles_data();
    void badFiles();
    void missingFile();
    void deepAndLong();
    void readsEveryField();
    void peersExports_data();
    void peersExports();
    void keptApartFromTheDisk();
    void sameNameInOneFolder_data();
    void sameNameInOneFolder();
    void roundTrip_data();
    void roundTrip();
};

// Each row is file text and the message expected after the file's path. Byte numbers count from
// the start of the file, not from the start of the line.
void TestImport::badFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message"); // after the file's path

    const QByteArray head = "[1,2,{\"progname\":\"x\"},\n";
    QTest::newRow("empty") << QByteArray() << ": line 1, byte 0: the file is empty";
    QTest::newRow("blanks") << QByteArray(" \n ") << ": line 2, byte 3: the file holds nothing but blanks";
    QTest::newRow("not JSON") << QByteArray("du -sh output\n")
                              << ": line 1, byte 0: not JSON of a scan export: 'd' where '[' (an export begins "
                                 "with it) should be";
    QTest::newRow("another JSON") << QByteArray("{\"path\":\"/\"}")
                                  << ": line 1, byte 0: not JSON of a scan export: '{' where '[' (an export "
                                     "begins with it) should be";
    QTest::newRow("cut short") << head + "[{\"name\":\"/a\"},{\"name\":\"f\",\"asize\":1}"
                               << ": line 2, byte 60: the file ends in the middle of the scan (cut short?) "
                                  "where ',' or ']' should follow";
    // Ends inside a string at byte 23 + 12 = 35, which is exactly the file's length.
    QTest::newRow("cut in a name") << head + "[{\"name\":\"/a"
                                   << ": line 2, byte 35: the file ends in the middle of a string (cut short?)";
    QTest::newRow("major version 2") << QByteArray("[2,0,{},[{\"name\":\"/a\"}]]")
                                     << ": line 1, byte 1: major version 2 of the format; this program reads "
                                        "version 1";
    QTest::newRow("version not a number") << QByteArray("[\"1\",0,{},[{\"name\":\"/a\"}]]")
                                          << ": line 1, byte 1: not JSON of a scan export: '\"' where a number "
                                             "should be";
    // Refused where the name begins, before the rest of it is read.
    QTest::newRow("endless name") << head + "[{\"name\":\"/a\"},{\"name\":\"" + QByteArray(5 << 20, 'n')
                                  << ": line 2, byte 46: a name longer than 4096 bytes";
    // One slash plus 1048577 bytes, so the path is two bytes over the 1048576-byte limit.
    QTest::newRow("endless path") << head + "[{\"name\":\"/" + QByteArray((1 << 20) + 1, 'p') + "\"}]]"
                                  << ": line 2, byte 32: the scanned folder's path longer than 1048576 bytes";
    // 4097 bytes, one over the 4096-byte limit for field names.
    QTest::newRow("endless field name") << head + "[{\"" + QByteArray(4097, 'k') + "\":1}]]"
                                        << ": line 2, byte 25: a field's name longer than 4096 bytes";
    QTest::newRow("NUL in a name") << head + "[{\"name\":\"/a\"},{\"name\":\"a\\u0000b\",\"asize\":1}]]"
                                   << ": line 2, byte 46: a name holds a NUL byte";
    QTest::newRow("slash in a name") << head + "[{\"name\":\"/a\"},{\"name\":\"../b\"}]]"
                                     << ": line 2, byte 46: a name that no file can have (empty, \".\", \"..\" or "
                                        "holding '/')";
    QTest::newRow("relative root") << head + "[{\"name\":\"a\"}]]"
                                   << ": line 2, byte 32: the scanned folder's name is not an absolute path";
    QTest::newRow("no name") << head + "[{\"name\":\"/a\"},{\"asize\":1}]]" << ": line 2, byte 38: an item without a name";
    QTest::newRow("negative size") << head + "[{\"name\":\"/a\"},\n{\"name\":\"f\",\"asize\":-5}]]"
                                   << ": line 3, byte 59: \"asize\" is a negative size";
    // 9223372036854775808 is 2^63, one past the largest int64, so the limit is exact.
    QTest::newRow("size beyond 63 bits") << head + "[{\"name\":\"/a\"},{\"name\":\"f\",\"dsize\":9223372036854775808}]]"
                                         << ": line 2, byte 58: \"dsize\" is a size beyond 2^63 - 1 bytes";
    // A number that does not even fit 64 bits gets the same message as one just past 2^63 - 1.
    QTest::newRow("size beyond 64 bits") << head + "[{\"name\":\"/a\"},{\"name\":\"f\",\"asize\":123456789012345678901}]]"
                                         << ": line 2, byte 58: \"asize\" is a size beyond 2^63 - 1 bytes";
    QTest::newRow("fraction of a byte") << head + "[{\"name\":\"/a\"},{\"name\":\"f\",\"asize\":1.5}]]"
                                        << ": line 2, byte 58: \"asize\" is not a whole number of bytes";
    // A second JSON value after a complete export is refused rather than ignored.
    QTest::newRow("text after the end") << QByteArray("[1,0,{},[{\"name\":\"/a\"}]]\n[]")
                                        << ": line 2, byte 25: more text after the end of the export";
    QTest::newRow("control byte in a string") << head + "[{\"name\":\"/a\nb\"}]]"
                                              << ": line 2, byte 35: not JSON: a control byte inside a string";
}

// Passes only if readExport throws ImportError and the text equals the path followed by the row's
// message; a successful read fails the test.
void TestImport::badFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const std::string path = writeFile(dir, text);
    try {
        readExport(path);
        QFAIL("read as an export");
    } catch (const ImportError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QString::fromStdString(path) + message);
    }
}

// A path that does not exist must give the path followed by the system's error text for a missing
// file.
void TestImport::missingFile()
{
    QTemporaryDir dir;
    const std::string path = QFile::encodeName(dir.path()).toStdString() + "/none.json";
    try {
        readExport(path);
        QFAIL("read a file that is not there");
    } catch (const ImportError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QString::fromStdString(path) + ": No such file or directory");
    }
}

// Folders and values of fields it does not read nest as deep as a file makes them, a string it
// does not read may be of any length, and a name may be as long as the limit.
void TestImport::deepAndLong()
{
    // Builds 100000 nested arrays around a 5 MiB string inside an unread header field, then 100000
    // nested folders, each holding a 1-byte file. The innermost folder also holds a file whose
    // name is exactly MaxExportNameBytes long. Items are 1 root + 2 per level + 1 = 200002, and
    // the total is 100000 + 1000 = 101000.
    constexpr int Levels = 100000;
    const QByteArray longName(MaxExportNameBytes, 'n');
    QByteArray text = "[1,2,{\"extra\":" + QByteArray(Levels, '[') + '"' + QByteArray(5 << 20, 's') + '"'
                      + QByteArray(Levels, ']') + "},\n[{\"name\":\"/top\"}";
    for (int level = 0; level < Levels; ++level)
        text += ",[{\"name\":\"d\"},{\"name\":\"f\",\"asize\":1}";
    // Closes the 100000 folders, then the root folder's array and the export's outer array.
    text += ",{\"name\":\"" + longName + "\",\"asize\":1000}" + QByteArray(Levels, ']') + "]]";
    QTemporaryDir dir;
    const std::shared_ptr<const StoredTree> scan = readExport(writeFile(dir, text));
    // The assertion on the last item expects the long-named file at the highest Item index, i.e.
    // items kept in the order the file lists them.
    QCOMPARE(scan->size(), std::size_t(1 + 2 * Levels + 1));
    QCOMPARE(QByteArray(scan->name(StoredTree::Item(scan->size() - 1))), longName);
    SizeEngine engine;
    QCOMPARE(scanOf(engine, MeasureRequest("/top", {QStringLiteral("All files"), "*", {}}, {}, scan)).total,
             Levels + 1000);
}

// Every field the reader takes, with what it must pass over: fields of its own, nested values,
// escapes, a name that is not UTF-8, a device that changes, items left out and unreadable.
void TestImport::readsEveryField()
{
    // Unknown header fields are skipped, including a "]" inside a string that must not close an
    // array. The root name carries a trailing slash. "raw" and "linked" share inode 5, so
    // linksOnce can count 20 bytes once. "mnt" has dev 9 against the root's 7. ".git" and
    // excluded.txt are excluded. "bad" and "locked" carry read errors.
    const QByteArray text = "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1700000000,"
                            "\"extra\":{\"list\":[1,{\"a\":null},\"]\"],\"t\":true}},\n"
                            "[{\"name\":\"/srv/data/\",\"dev\":7,\"uid\":0,\"extra\":[[[]]]},\n"
                            "{\"name\":\"tab\\there \\\"q\\\" \\u00e9\\ud83d\\ude00\",\"asize\":10,\"dsize\":512},\n"
                            "{\"name\":\"raw\xff\",\"asize\":20,\"dsize\":4096,\"ino\":5,\"hlnkc\":true,\"nlink\":3},\n"
                            "[{\"name\":\"sub\",\"dev\":7},"
                            "{\"name\":\"linked\",\"asize\":20,\"dsize\":4096,\"ino\":5,\"hlnkc\":true,\"nlink\":3},"
                            "{\"name\":\"bad\",\"read_error\":true}],\n"
                            "[{\"name\":\"mnt\",\"dev\":9},{\"name\":\"m\",\"asize\":100}],\n"
                            "[{\"name\":\".git\",\"excluded\":\"pattern\",\"dev\":0}],\n"
                            "[{\"name\":\"locked\",\"read_error\":true},{\"name\":\"seen\",\"asize\":1}],\n"
                            "{\"name\":\"excluded.txt\",\"asize\":1000,\"excluded\":\"pattern\"}]]\n";
    QTemporaryDir dir;
    const std::shared_ptr<const StoredTree> scan = readExport(writeFile(dir, text));
    // The trailing slash of "/srv/data/" is dropped from the root path.
    QCOMPARE(scan->rootPath(), std::string("/srv/data"));
    QCOMPARE(scan->about().program, std::string("ncdu"));
    QCOMPARE(scan->about().version, std::string("1.18"));
    QCOMPARE(scan->about().timestamp, 1700000000);
    QCOMPARE(scan->name(scan->root() + 1), "tab\there \"q\" \xc3\xa9\xf0\x9f\x98\x80");
    // A byte that is not UTF-8 is kept as it stands.
    QCOMPARE(scan->name(scan->root() + 2), "raw\xff");

    struct Case {
        MeasureOptions options;
        std::int64_t total;
        QStringList bars;
    };
    const auto hex = [](const char *name) { return QString::fromLatin1(QByteArray(name).toHex()); };
    // Bars every case shares unless it overrides them: .git always shows 0 with "skipped", and
    // locked shows 1 because its readable file "seen" holds 1 byte.
    const QStringList marks = {hex(".git") + " 0 skipped", hex("locked") + " 1 ", hex("mnt") + " 100 ",
                               hex("sub") + " 20 "};
    MeasureOptions oneFileSystem;
    oneFileSystem.oneFileSystem = true;
    MeasureOptions linksOnce;
    linksOnce.linksOnce = true;
    MeasureOptions diskUsage;
    diskUsage.diskUsage = true;
    MeasureOptions skipSub;
    skipSub.skip = "sub";
    // Defaults sum to 10 + 20 + 20 + 100 + 1 = 151. Under linksOnce the total is 131, yet the "*"
    // bar (30) and sub (20) each still hold the linked file. diskUsage uses dsize only: 512 + 4096
    // + 4096 = 8704, so m and seen, which have none, count 0.
    const std::vector<Case> cases = {
        {{}, 10 + 20 + 20 + 100 + 1, marks + QStringList{"2a 30 "}},
        {oneFileSystem, 10 + 20 + 20 + 1,
         {hex(".git") + " 0 skipped", hex("locked") + " 1 ", hex("mnt") + " 0 other file system", hex("sub") + " 20 ",
          "2a 30 "}},
        {linksOnce, 10 + 20 + 100 + 1, marks + QStringList{"2a 30 "}},
        {diskUsage, 512 + 4096 + 4096, {hex(".git") + " 0 skipped", hex("locked") + " 0 ", hex("mnt") + " 0 ",
                                        hex("sub") + " 4096 ", "2a 4608 "}},
        {skipSub, 10 + 20 + 100 + 1, {hex(".git") + " 0 skipped", hex("locked") + " 1 ", hex("mnt") + " 100 ",
                                      hex("sub") + " 0 skipped", "2a 30 "}},
    };
    for (const Case &c : cases) {
        SizeEngine engine;
        const MeasureRequest request("/srv/data", {QStringLiteral("All files"), "*", {}}, c.options, scan);
        QVERIFY(request.exists());
        Shown got = scanOf(engine, request);
        // The excluded file is taken for a folder left out: the export does not say which it was.
        QStringList bars = c.bars + QStringList{hex("excluded.txt") + " 0 skipped"};
        bars.sort();
        // Two unreadable items (bad and locked) by default, one when sub is skipped, because "bad"
        // lies inside sub.
        QCOMPARE(got, (Shown{c.total, c.options.skip.empty() ? 2 : 1, bars}));
    }

    // Largest Files lists the stored files, each linked file once with hard links once.
    SizeEngine engine;
    const MeasureRequest request("/srv/data", {QStringLiteral("All files"), "*", {}}, linksOnce, scan);
    ScanProgress progress;
    // Four files: the tab-named one, one of the two linked names, m and seen. Excluded and
    // unreadable items are not listed. The largest, m, holds 100 bytes.
    const LargestFilesResult largest = findLargestFiles(engine, request, 10, progress);
    QCOMPARE(largest.total, 10 + 20 + 100 + 1);
    QCOMPARE(largest.files.size(), std::size_t(4));
    QCOMPARE(largest.files.front().bytes, 100);
    QCOMPARE(largest.unreadable.count, 2);
}

// Each fixture is measured with 1 and with 4 engine threads, to check that the thread count
// changes no result.
void TestImport::peersExports_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<MeasureOptions>("options");
    QTest::addColumn<int>("threads");

    MeasureOptions linksOnce;
    linksOnce.linksOnce = true;
    MeasureOptions skip;
    skip.skip = "skipme";
    MeasureOptions skipLinksOnce = skip;
    skipLinksOnce.linksOnce = true;
    for (const int threads : {1, 4}) {
        const QString suffix = QStringLiteral(", %1 thread(s)").arg(threads);
        // ncdu left skipme out as excluded: the live scan skips it too.
        QTest::newRow(qPrintable("ncdu" + suffix)) << "ncdu-1.18.json" << skip << threads;
        QTest::newRow(qPrintable("ncdu, links once" + suffix)) << "ncdu-1.18.json" << skipLinksOnce << threads;
        // gdu marks only the second name of a linked file, so it cannot be counted once.
        QTest::newRow(qPrintable("gdu" + suffix)) << "gdu-5.22.json" << skip << threads;
    }
}

// The peers' exports of a tree read as that tree measures live: their disk sizes are those of
// the disk they were made on, so the apparent sizes are compared.
void TestImport::peersExports()
{
    // The fixtures were exported from a fixed folder, so their root path is checked before
    // anything is measured.
    QFETCH(QString, file);
    QFETCH(MeasureOptions, options);
    QFETCH(int, threads);
    const std::shared_ptr<const StoredTree> scan =
        readExport(QFile::encodeName(QStringLiteral(DIRWEIGHT_TEST_DATA "/") + file).toStdString());
    QCOMPARE(scan->rootPath(), std::string("/tmp/dirweight-fixture/tree"));

    Tree tree;
    makePeersTree(tree);
    SizeEngine engine;
    engine.setThreadCount(threads);
    const ActiveFilter all{QStringLiteral("All files"), "*", {}};
    const MeasureRequest live(tree.root(), all, options);
    const Shown liveShown = scanOf(engine, live);
    // With skipme skipped, x.txt's 3 bytes are out: 12 + 5000 + 5000 + 1000000 + 5 + 1 = 1010018,
    // or 1005018 with links counted once.
    QCOMPARE(liveShown.total, 12 + 5000 + (options.linksOnce ? 0 : 5000) + 1000000 + 5 + 1);
    const MeasureRequest stored(scan->rootPath(), all, options, scan);
    const Shown storedShown = scanOf(engine, stored);
    QCOMPARE(storedShown.total, liveShown.total);
    // Only ncdu exports are compared bar by bar, while gdu exports are compared by total alone.
    if (file.startsWith(QLatin1String("ncdu")))
        QCOMPARE(storedShown, liveShown);

    // A filter applies to the stored names as to the live ones.
    const ActiveFilter text{QStringLiteral("Text"), "*.txt;odd*", {}};
    QCOMPARE(scanOf(engine, MeasureRequest(scan->rootPath(), text, options, scan)).total,
             scanOf(engine, MeasureRequest(tree.root(), text, options)).total);
}

// A scan of a folder that is also on disk is measured from the scan, and its cached totals never
// stand in for the disk's, nor the other way round.
void TestImport::keptApartFromTheDisk()
{
    // The export gives sub/f 700 bytes where the disk holds 7, so every total shows which source
    // answered.
    Tree tree;
    tree.folder("sub");
    tree.file("sub/f", 7);
    QTemporaryDir dir;
    const QByteArray root = QByteArray::fromStdString(tree.root());
    const std::shared_ptr<const StoredTree> scan = readExport(writeFile(
        dir, "[1,2,{},[{\"name\":\"" + root + "\"},[{\"name\":\"sub\"},{\"name\":\"f\",\"asize\":700}]]]"));
    SizeEngine engine;
    const ActiveFilter all{QStringLiteral("All files"), "*", {}};
    ScanProgress progress;
    // The second round repeats both scans with runScan's third argument set to true. If either
    // source were served from the other's cached total, 7 and 700 would swap.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(runScan(engine, MeasureRequest(tree.root(), all, {}), true, progress).total, 7);
        QCOMPARE(runScan(engine, MeasureRequest(tree.root(), all, {}, scan), true, progress).total, 700);
    }
    // A path the stored tree does not hold does not exist for a request that carries that tree.
    QVERIFY(!MeasureRequest(tree.root() + "/elsewhere", all, {}, scan).exists());
}

// Rows give the totals and bars of the top folder and of the merged folder, plus how many files
// Largest Files lists.
void TestImport::sameNameInOneFolder_data()
{
    QTest::addColumn<MeasureOptions>("options");
    QTest::addColumn<int>("threads");
    QTest::addColumn<Shown>("top");    // the scanned folder
    QTest::addColumn<Shown>("merged"); // the folder of the name given twice
    QTest::addColumn<int>("files");    // what Largest Files lists

    const auto bar = [](const char *name, std::int64_t bytes, const char *mark = "") {
        return QString::fromLatin1(QByteArray(name).toHex()) + QLatin1Char(' ') + QString::number(bytes)
               + QLatin1Char(' ') + QLatin1String(mark);
    };
    const auto shownOf = [](std::int64_t total, QStringList bars) {
        bars.sort();
        return Shown{total, 0, bars};
    };
    const char *x = "x\xef\xbf\xbd";
    const MeasureOptions skip = optionsOf(false, "in", false, false);
    const MeasureOptions oneFileSystem = optionsOf(true, "", false, false);
    const MeasureOptions diskUsage = optionsOf(false, "", true, false);
    const MeasureOptions linksOnce = optionsOf(false, "", false, true);
    for (const int threads : {1, 4}) {
        const QString suffix = QStringLiteral(", %1 thread(s)").arg(threads);
        // Merged folder: f 100 + in (7 + 30) + f 5000 + m 1000 + skipme 3 = 6140. Its "*" bar is
        // the two files named f, 100 + 5000 = 5100. Top adds b's 100 and its loose 1 + 2: 6243.
        // There are nine files in all.
        QTest::newRow(qPrintable("defaults" + suffix))
            << MeasureOptions() << threads
            << shownOf(6243, {bar(x, 6140), bar("b", 100), bar("*", 3)})
            << shownOf(6140, {bar("in", 37), bar("m", 1000), bar("skipme", 3), bar("*", 5100)}) << 9;
        // Skipping "in" drops g's 7 and 30: 6140 - 37 = 6103, and two fewer files.
        QTest::newRow(qPrintable("skip" + suffix))
            << skip << threads << shownOf(6206, {bar(x, 6103), bar("b", 100), bar("*", 3)})
            << shownOf(6103, {bar("in", 0, "skipped"), bar("m", 1000), bar("skipme", 3), bar("*", 5100)}) << 7;
        // m is on dev 2 against the root's dev 1, so its 1000 bytes and its one file drop out.
        QTest::newRow(qPrintable("one file system" + suffix))
            << oneFileSystem << threads << shownOf(5243, {bar(x, 5140), bar("b", 100), bar("*", 3)})
            << shownOf(5140, {bar("in", 37), bar("m", 0, "other file system"), bar("skipme", 3), bar("*", 5100)})
            << 8;
        // Disk sizes: merged 512 + 512 + 8192 + 512 + 4096 + 512 = 14336. Top adds b's 512 and its
        // loose files' 1024: 15872.
        QTest::newRow(qPrintable("disk usage" + suffix))
            << diskUsage << threads << shownOf(15872, {bar(x, 14336), bar("b", 512), bar("*", 1024)})
            << shownOf(14336, {bar("in", 1024), bar("m", 4096), bar("skipme", 512), bar("*", 8704)}) << 9;
        // The f in b shares inode 10 with the f under x, so the top total drops to 6143 and one
        // file fewer is listed, while b's bar still shows 100.
        QTest::newRow(qPrintable("links once" + suffix))
            << linksOnce << threads << shownOf(6143, {bar(x, 6140), bar("b", 100), bar("*", 3)})
            << shownOf(6140, {bar("in", 37), bar("m", 1000), bar("skipme", 3), bar("*", 5100)}) << 8;
    }
}

// Two folders of one name in one folder, which a disk cannot hold but an export can (gdu writes
// every byte that is not UTF-8 as U+FFFD, so "x\xff" and "x\xfe" both come as "x\ufffd"): the
// path names one folder holding the items of both, each counted once, also when their own
// subfolders share names, and also when totals come from the cache. Two files of one name are two
// files.
void TestImport::sameNameInOneFolder()
{
    QFETCH(MeasureOptions, options);
    QFETCH(int, threads);
    QFETCH(Shown, top);
    QFETCH(Shown, merged);
    QFETCH(int, files);
    const QByteArray text =
        "[1,2,{\"progname\":\"gdu\"},\n[{\"name\":\"/s\",\"dev\":1},\n"
        "[{\"name\":\"x\\ufffd\"},{\"name\":\"f\",\"asize\":100,\"dsize\":512,\"ino\":10,\"hlnkc\":true,\"nlink\":2},"
        "[{\"name\":\"in\"},{\"name\":\"g\",\"asize\":7,\"dsize\":512}]],\n"
        "[{\"name\":\"b\"},{\"name\":\"f\",\"asize\":100,\"dsize\":512,\"ino\":10,\"hlnkc\":true,\"nlink\":2}],\n"
        "[{\"name\":\"x\\ufffd\"},{\"name\":\"f\",\"asize\":5000,\"dsize\":8192},"
        "[{\"name\":\"in\"},{\"name\":\"g\",\"asize\":30,\"dsize\":512}],"
        "[{\"name\":\"m\",\"dev\":2},{\"name\":\"h\",\"asize\":1000,\"dsize\":4096}]],\n"
        "[{\"name\":\"x\\ufffd\"},[{\"name\":\"skipme\"},{\"name\":\"k\",\"asize\":3,\"dsize\":512}]],\n"
        "{\"name\":\"f\",\"asize\":1,\"dsize\":512},{\"name\":\"f\",\"asize\":2,\"dsize\":512}]]\n";
    QTemporaryDir dir;
    const std::shared_ptr<const StoredTree> scan = readExport(writeFile(dir, text));
    const ActiveFilter all{QStringLiteral("All files"), "*", {}};
    const std::string mergedPath = "/s/x\xef\xbf\xbd";
    SizeEngine engine;
    engine.setThreadCount(threads);
    // Afresh, then from what the first scans cached.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(scanOf(engine, MeasureRequest("/s", all, options, scan)), top);
        QCOMPARE(scanOf(engine, MeasureRequest(mergedPath, all, options, scan)), merged);
    }

    ScanProgress progress;
    const LargestFilesResult largest = findLargestFiles(engine, MeasureRequest("/s", all, options, scan), 20, progress);
    QCOMPARE(largest.total, top.total);
    QCOMPARE(largest.files.size(), std::size_t(files));
    // The largest file is the 5000-byte f, whose disk size is 8192.
    QCOMPARE(largest.files.front().bytes, options.diskUsage ? 8192 : 5000);
}

// "exported" options apply when exportScan writes the tree and "measured" ones when both the live
// scan and the stored scan are measured. Each pair is also run with 1 and 4 threads.
void TestImport::roundTrip_data()
{
    QTest::addColumn<MeasureOptions>("exported");
    QTest::addColumn<MeasureOptions>("measured");
    QTest::addColumn<int>("threads");
    for (const int threads : {1, 4}) {
        const QString suffix = QStringLiteral(", %1 thread(s)").arg(threads);
        QTest::newRow(qPrintable("defaults" + suffix)) << optionsOf(false, "", false, false)
                                                        << optionsOf(false, "", false, false) << threads;
        QTest::newRow(qPrintable("skip on reading" + suffix)) << optionsOf(false, "", false, false)
                                                               << optionsOf(false, "skipme", false, false) << threads;
        QTest::newRow(qPrintable("skipped when exported" + suffix)) << optionsOf(false, "skipme", false, false)
                                                                     << optionsOf(false, "skipme", false, false) << threads;
        QTest::newRow(qPrintable("disk usage" + suffix)) << optionsOf(false, "", false, false)
                                                          << optionsOf(false, "", true, false) << threads;
        QTest::newRow(qPrintable("links once" + suffix)) << optionsOf(false, "", false, false)
                                                          << optionsOf(false, "", false, true) << threads;
        // oneFileSystem and skip are applied already when exporting, and all four options when
        // measuring.
        QTest::newRow(qPrintable("all four" + suffix)) << optionsOf(true, "skipme", false, false)
                                                        << optionsOf(true, "skipme", true, true) << threads;
    }
}

// A tree exported by this program and read back shows the bars and totals of the live scan,
// under every option set, for every folder of it.
void TestImport::roundTrip()
{
    // On top of the peers' tree it adds a deeper folder, a file of 4 written bytes extended to 8
    // MiB by ftruncate, and a folder "locked" whose mode 0 makes its contents unreadable.
    QFETCH(MeasureOptions, exported);
    QFETCH(MeasureOptions, measured);
    QFETCH(int, threads);
    Tree tree;
    makePeersTree(tree);
    tree.folder("a/deep/deeper");
    tree.file("a/deep/deeper/w.txt", 70000);
    const int fd = open(tree.path("a/holes").c_str(), O_WRONLY | O_CREAT, 0644);
    // 8 << 20 is 8388608 bytes of apparent size, of which only the first 4 bytes are written.
    QVERIFY(fd >= 0 && write(fd, "data", 4) == 4 && ftruncate(fd, 8 << 20) == 0 && close(fd) == 0);
    tree.folder("locked/in");
    tree.file("locked/in/f", 9);
    QVERIFY(chmod(tree.path("locked").c_str(), 0) == 0);

    MemoryOutput output;
    const std::atomic<bool> cancel{false};
    // The export goes to memory with program "dirweight-report", version "1" and timestamp 0,
    // using the row's exported options; the cancel flag is never set.
    const ExportResult result = exportScan(tree.root(), exported, output, {"dirweight-report", "1", 0}, cancel, threads);
    QVERIFY(chmod(tree.path("locked").c_str(), 0755) == 0);
    QVERIFY(result.exists && !result.cancelled);
    QTemporaryDir dir;
    // The exported bytes are written out and read back like any other export file.
    const std::shared_ptr<const StoredTree> scan = readExport(writeFile(dir, QByteArray::fromStdString(output.bytes())));
    // The live scans must meet "locked" as unreadable, as the export did.
    QVERIFY(chmod(tree.path("locked").c_str(), 0) == 0);

    const ActiveFilter all{QStringLiteral("All files"), "*", {}};
    const ActiveFilter text{QStringLiteral("Text"), "*.txt;odd*", {}};
    for (const ActiveFilter &filter : {all, text}) {
        // The root and three of its folders, each under both filters, so stored and live must
        // agree at every level, not just in the top total.
        for (const char *folder : {"", "/a", "/a/deep", "/b"}) {
            // Each folder and filter gets a fresh engine with the row's thread count, which then
            // measures both the live and the stored folder.
            SizeEngine engine;
            engine.setThreadCount(threads);
            const Shown live = scanOf(engine, MeasureRequest(tree.root() + folder, filter, measured));
            const Shown stored = scanOf(engine, MeasureRequest(scan->rootPath() + folder, filter, measured, scan));
            QCOMPARE(stored, live);
        }
    }
    // Access is given back so that the tree's folders are no longer left at mode 0.
    QVERIFY(chmod(tree.path("locked").c_str(), 0755) == 0);
}

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code of a class
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
