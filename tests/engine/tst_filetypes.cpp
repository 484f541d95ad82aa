/*
 * Tests the file-type tally in four parts. The first is the extension rule of fileExtension. The
 * second compares the rows findFileTypes reports for a fixture tree with an independent count
 * built from find(1)'s output. The third checks the patterns typeFilterPatterns builds from chosen
 * spellings, and the fourth covers the bounded FileTypes table's folding, ordering and merging.
 * Each walk test builds a fresh Tree with makeFixture and may export and read the scan back. Both
 * sides are compared as strings made by described, so a mismatch prints readable rows.
 */
#include "Tree.h"
#include "engine/export/ExportWalk.h"
#include "engine/filters/Matcher.h"
#include "engine/filters/TypeFilter.h"
#include "engine/measure/FileTypes.h"
#include "engine/measure/FindFileTypes.h"
#include "engine/stored/ExportReader.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <ftw.h>
#include <map>
#include <set>
#include <unistd.h>

namespace {

// Rows as "type|spelling,spelling|bytes|files"; "(none)" and "(other)" for the two other kinds.
QStringList described(const std::vector<FileTypeRow> &rows)
{
    QStringList list;
    for (const FileTypeRow &row : rows) {
        QByteArray spellings;
        // Spellings are joined in the order the row holds them, so a comparison also checks that
        // order.
        for (const std::string &spelling : row.spellings)
            spellings += (spellings.isEmpty() ? "" : ",") + QByteArray::fromStdString(spelling);
        // Only the kinds Extension and NoExtension are named, and any other kind prints with an
        // empty type, so a folded row reads like "(other)||20|2".
        const QByteArray type = row.kind == FileTypeRow::Extension  ? QByteArray::fromStdString(row.type)
                                : row.kind == FileTypeRow::NoExtension ? QByteArray("(none)")
                                                                       : QByteArray("(other)");
        list << QString::fromLatin1(type + '|' + spellings + '|' + QByteArray::number(row.bytes) + '|'
                                    + QByteArray::number(row.files));
    }
    return list;
}

// The same rows counted from what find(1) lists, with the type rule written out again here.
QStringList findCount(const std::string &root, const QStringList &names, const QString &skip, bool diskUsage,
                      bool linksOnce)
{
    QStringList args{QString::fromStdString(root)};
    // The prune comes first so the skipped folder's subtree is never entered, and -o sends
    // everything else on to the tests that follow.
    if (!skip.isEmpty())
        args << "-name" << skip << "-prune" << "-o";
    // Regular files and symbolic links are counted, the links themselves rather than their
    // targets, and the name tests are grouped so that -o binds only among them.
    args << "(" << "-type" << "f" << "-o" << "-type" << "l" << ")" << "(";
    for (int i = 0; i < names.size(); ++i)
        args << (i ? QStringList{"-o", "-name", names[i]} : QStringList{"-name", names[i]});
    // The fields are inode, link count, size in bytes, 512-byte blocks and base name, with each
    // record ended by NUL so names with blanks or odd bytes survive.
    args << ")" << "-printf" << "%i %n %s %b %f\\0";
    QProcess find;
    find.start("find", args);
    // A timeout or a nonzero exit yields a single row that can never equal real rows, so the
    // comparison fails instead of passing on empty output.
    if (!find.waitForFinished(60000) || find.exitCode() != 0)
        return {"find failed"};
    struct Type {
        std::set<QByteArray> spellings;
        qint64 bytes = 0;
        qint64 files = 0;
    };
    std::map<QByteArray, Type> types;
    std::map<QByteArray, std::pair<QByteArray, qint64>> linked; // inode: first spelling, bytes
    auto count = [&](const QByteArray &spelling, qint64 bytes) {
        // Types are keyed by the lowercased spelling while each spelling met is kept; an empty
        // spelling is the no-extension type and adds no spelling.
        Type &type = types[spelling.toLower()];
        if (!spelling.isEmpty())
            type.spellings.insert(spelling);
        type.bytes += bytes;
        ++type.files;
    };
    for (const QByteArray &line : find.readAllStandardOutput().split('\0')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        // The name is everything after the four numeric fields and their four spaces, so a name
        // containing blanks is not cut at its first blank.
        const QByteArray name = line.mid(fields[0].size() + fields[1].size() + fields[2].size() + fields[3].size() + 4);
        const qsizetype dot = name.lastIndexOf('.');
        // This is the same rule as fileExtension. No dot, a dot only in first place, or a final
        // dot gives none, while "..jpg" has its last dot at index 1 and gives "jpg".
        const QByteArray spelling = dot <= 0 || dot + 1 == name.size() ? QByteArray() : name.mid(dot + 1);
        // Disk usage counts allocated 512-byte blocks, so a file may count differently than by its
        // size.
        const qint64 bytes = diskUsage ? fields[3].toLongLong() * 512 : fields[2].toLongLong();
        // A file with more than one link counts once per inode, under its byte-wise smallest
        // spelling. For one.dat, two.DAT and three.bin, "DAT" sorts first, so by size the dat row
        // gets 5000 bytes in 1 file instead of 10000 in 2, and bin loses 5000.
        if (linksOnce && fields[1].toLongLong() > 1) {
            auto [kept, isNew] = linked.try_emplace(fields[0], spelling, bytes);
            if (!isNew && spelling < kept->second.first)
                kept->second.first = spelling;
        } else {
            count(spelling, bytes);
        }
    }
    // Shared inodes are counted only after the whole list is read, because the smallest spelling
    // is known only then.
    for (const auto &[inode, file] : linked)
        count(file.first, file.second);
    std::vector<FileTypeRow> rows;
    for (const auto &[key, type] : types) {
        // An empty key becomes the no-extension row, and every other key becomes an extension row
        // whose spellings come from the set in byte order.
        FileTypeRow row{key.isEmpty() ? FileTypeRow::NoExtension : FileTypeRow::Extension, key.toStdString(), {},
                        true, type.bytes, type.files};
        for (const QByteArray &spelling : type.spellings)
            row.spellings.push_back(spelling.toStdString());
        rows.push_back(row);
    }
    // Rows are ordered by bytes, largest first, with ties broken by type key, which is the order
    // the engine's rows are compared in.
    std::sort(rows.begin(), rows.end(), [](const FileTypeRow &a, const FileTypeRow &b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.type < b.type;
    });
    return described(rows);
}

void writeData(const std::string &path, int size)
{
    // O_TRUNC makes a second call overwrite instead of append. A failed open, a short write or a
    // failed close throws, so the fixture cannot end up partly written.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string data(static_cast<std::size_t>(size), 'x');
    if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()) || close(fd) != 0)
        throw std::runtime_error("cannot write " + path);
}

// Mixed-case extensions, dot-files, names ending in a dot, two dots in front, a name that is not
// UTF-8, a link, files with data (the others are sparse) and one file under three names in
// two folders.
void makeFixture(const Tree &t)
{
    t.file("W/a.jpg", 100);
    t.file("W/b.JPG", 200);
    t.file("W/c.Jpg", 30);
    t.file("W/d.jpeg", 40);
    t.file("W/.bashrc", 7);
    t.file("W/.hidden.TXT", 9);
    t.file("W/README", 11);
    t.file("W/trail.", 13);
    t.file("W/sub/x.tar.gz", 500);
    t.file("W/sub/y.txt", 3);
    t.file("W/sub/..jpg", 17);
    // The name's bytes are not valid UTF-8, so its extension has to be handled as raw bytes end to
    // end.
    t.file("W/sub/deep/bad\xff.t\xc9Xt", 21);
    // The link points at a.jpg but is counted under its own name with the spelling PNG, since
    // links are not followed.
    t.symlink("W/sub/deep/link.PNG", "../../a.jpg");
    // This file lies inside the folder that the skipping cases prune.
    t.file("W/skipme/z.jpg", 1000);
    t.folder("W/h");
    t.folder("W/h2/in");
    writeData(t.path("W/h/one.dat"), 5000);
    writeData(t.path("W/data.bin"), 20000);
    // one.dat, two.DAT and three.bin become one inode with link count 3, spread over two folders
    // and two types, which is what linksOnce has to fold.
    if (link(t.path("W/h/one.dat").c_str(), t.path("W/h/two.DAT").c_str()) != 0
        || link(t.path("W/h/one.dat").c_str(), t.path("W/h2/in/three.bin").c_str()) != 0)
        throw std::runtime_error("cannot make hard links");
}

std::shared_ptr<const StoredTree> exportedAndRead(const Tree &t, const QTemporaryDir &dir)
{
    MemoryOutput output;
    const std::atomic<bool> cancel{false};
    // The scan of W is exported into memory with a cancel flag that is never set, so a cancelled
    // or missing result can only mean failure.
    const ExportResult result = exportScan(t.path("W"), {}, output, {"dirweight-report", "1", 0}, cancel, 2);
    if (!result.exists || result.cancelled)
        throw std::runtime_error("cannot export");
    // encodeName gives the file-system bytes of the temporary folder, so readExport is given the
    // same path the QFile below writes to.
    const std::string path = QFile::encodeName(dir.path()).toStdString() + "/scan.json";
    QFile file(QString::fromStdString(path));
    const QByteArray text = QByteArray::fromStdString(output.bytes());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("cannot write the export");
    file.close();
    // The tree is read back from the written file, so the stored cases cover the whole
    // write-and-read round trip.
    return readExport(path);
}

// The names of every file and link beneath root.
std::vector<std::string> namesBeneath(const std::string &root)
{
    // nftw's callback cannot capture, so the result vector is reached through this static pointer,
    // which is set before each walk.
    static std::vector<std::string> *names = nullptr;
    std::vector<std::string> found;
    names = &found;
    // FTW_PHYS reports links as FTW_SL instead of following them. Only base names are kept, the
    // form the filter matches, so a name can repeat across folders. Returning 0 continues the
    // walk.
    nftw(root.c_str(), [](const char *path, const struct stat *, int kind, struct FTW *at) {
             if (kind == FTW_F || kind == FTW_SL)
                 names->push_back(path + at->base);
             return 0;
         },
         16, FTW_PHYS);
    return found;
}

// Sums one int64 field over all rows, with the field chosen by a pointer to member such as
// &FileTypeRow::bytes.
qint64 sumOf(const std::vector<FileTypeRow> &rows, std::int64_t FileTypeRow::*field)
{
    qint64 sum = 0;
    for (const FileTypeRow &row : rows)
        sum += row.*field;
    return sum;
}

} // namespace

class TestFileTypes : public QObject {
    Q_OBJECT

private slots:
    void extensionOfAName_data()
    {
        // Each row gives a name and the extension fileExtension must return, which is the text
        // after the last dot with its case kept.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("extension");
        QTest::newRow("plain") << QByteArray("a.jpg") << QByteArray("jpg");
        QTest::newRow("case kept") << QByteArray("a.JpG") << QByteArray("JpG");
        QTest::newRow("the last of several") << QByteArray("x.tar.gz") << QByteArray("gz");
        QTest::newRow("no dot") << QByteArray("README") << QByteArray();
        QTest::newRow("only dot first") << QByteArray(".bashrc") << QByteArray();
        QTest::newRow("dot-file with one") << QByteArray(".config.json") << QByteArray("json");
        QTest::newRow("two dots first") << QByteArray("..jpg") << QByteArray("jpg");
        QTest::newRow("ends in a dot") << QByteArray("name.") << QByteArray();
        QTest::newRow("only a dot") << QByteArray(".") << QByteArray();
        QTest::newRow("not UTF-8") << QByteArray("a.\xff\xfe") << QByteArray("\xff\xfe");
    }

    void extensionOfAName()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, extension);
        // The result is copied into a std::string before comparing, so non-UTF-8 bytes are
        // compared exactly.
        QCOMPARE(QByteArray::fromStdString(std::string(fileExtension(name.toStdString()))), extension);
    }

    // The rows of a walk of the fixture are those counted from find's list, under each option,
    // on one thread and on four, from the disk and from a scan exported and read back.
    void typesBeneathAFolder_data()
    {
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QStringList>("names"); // the same as find -name patterns
        QTest::addColumn<QString>("skip");
        QTest::addColumn<bool>("diskUsage");
        QTest::addColumn<bool>("linksOnce");
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("stored");
        // Each case gives the option values, and each then runs on one and four threads, from the
        // disk and from a stored scan, for 24 rows in all.
        struct Case {
            const char *name;
            QString patterns;
            QStringList names;
            QString skip;
            bool diskUsage;
            bool linksOnce;
        };
        const QStringList all{"*"};
        // The filter case lists the same patterns ';'-separated for the engine and one per -name
        // for find. The two counts must agree, so c.Jpg, matched by neither list, stays out.
        const Case cases[] = {
            {"all files", "*", all, {}, false, false},
            {"a filter", "*.jpg;*.JPG;*.bin", {"*.jpg", "*.JPG", "*.bin"}, {}, false, false},
            {"skipping", "*", all, "skipme", false, false},
            {"disk usage", "*", all, {}, true, false},
            {"links once", "*", all, {}, false, true},
            {"every option", "*", all, "skipme", true, true},
        };
        for (const Case &c : cases) {
            for (const int threads : {1, 4}) {
                for (const bool stored : {false, true})
                    QTest::addRow("%s, %d threads%s", c.name, threads, stored ? ", stored" : "")
                        << c.patterns << c.names << c.skip << c.diskUsage << c.linksOnce << threads << stored;
            }
        }
    }

    void typesBeneathAFolder()
    {
        QFETCH(QString, patterns);
        QFETCH(QStringList, names);
        QFETCH(QString, skip);
        QFETCH(bool, diskUsage);
        QFETCH(bool, linksOnce);
        QFETCH(int, threads);
        QFETCH(bool, stored);
        Tree t;
        makeFixture(t);
        QTemporaryDir dir;
        // A stored run measures the scan read back from the export and uses its root path, but the
        // expected rows are always counted from the disk.
        const std::shared_ptr<const StoredTree> scan = stored ? exportedAndRead(t, dir) : nullptr;
        MeasureOptions options;
        options.skip = skip.toStdString();
        options.diskUsage = diskUsage;
        options.linksOnce = linksOnce;
        SizeEngine engine;
        engine.setThreadCount(threads);
        ScanProgress quiet;
        const MeasureRequest request(scan ? scan->rootPath() : t.path("W"),
                                     {QStringLiteral("Filter"), patterns.toStdString(), {}}, options, scan);
        // The limit of 100 is far above the fixture's type count, so nothing folds into "(other)",
        // a row findCount never produces.
        const FileTypesResult found = findFileTypes(engine, request, 100, quiet);
        QCOMPARE(described(found.types), findCount(t.path("W"), names, skip, diskUsage, linksOnce));
        // The bytes of all rows must add up to the reported total, so no file can be lost or
        // counted twice between rows.
        QCOMPARE(sumOf(found.types, &FileTypeRow::bytes), qint64(found.total));
        QVERIFY(!found.cancelled);
        QCOMPARE(found.unreadable.count, 0);
    }

    // A filter made of chosen types takes exactly their files, in every spelling met, by the
    // filter's own matcher: no other type's, and no dot-file named like the extension.
    void typeFilterTakesExactlyItsTypes_data()
    {
        QTest::addColumn<QList<QByteArray>>("chosen");
        QTest::newRow("one type, three spellings") << QList<QByteArray>{"jpg"};
        QTest::newRow("two types") << QList<QByteArray>{"jpeg", "txt"};
        QTest::newRow("not UTF-8") << QList<QByteArray>{"t\xc9xt"};
        QTest::newRow("one of a double extension") << QList<QByteArray>{"gz", "bin"};
    }

    void typeFilterTakesExactlyItsTypes()
    {
        QFETCH(QList<QByteArray>, chosen);
        Tree t;
        makeFixture(t);
        // These add a dot-file named like the extension, which has no extension, and a name whose
        // last extension is bak; a jpg filter must take neither.
        t.file("W/.jpg", 1);
        t.file("W/x.jpg.bak", 1);
        SizeEngine engine;
        ScanProgress quiet;
        // An all-files walk collects every spelling in which each chosen type was met. Only
        // extension rows are used, so a chosen key cannot pull in the no-extension row.
        const MeasureRequest request(t.path("W"), {QStringLiteral("All files"), "*", {}}, {});
        std::vector<std::string> spellings;
        for (const FileTypeRow &row : findFileTypes(engine, request, 100, quiet).types) {
            if (chosen.contains(QByteArray::fromStdString(row.type)) && row.kind == FileTypeRow::Extension)
                spellings.insert(spellings.end(), row.spellings.begin(), row.spellings.end());
        }
        const std::optional<std::string> patterns = typeFilterPatterns(spellings);
        QVERIFY(patterns);
        const PreparedFilter filter(*patterns);
        int taken = 0;
        // Every file and link name beneath W, the skipme folder included, must match exactly when
        // its lowercased extension is chosen; the failing name is printed.
        for (const std::string &name : namesBeneath(t.path("W"))) {
            const bool ofTheTypes = chosen.contains(QByteArray::fromStdString(std::string(fileExtension(name))).toLower());
            QVERIFY2(filter.matches(name.c_str()) == ofTheTypes, name.c_str());
            taken += ofTheTypes;
        }
        // This guards against an empty pass in which no name was of the chosen types.
        QVERIFY(taken > 0);
    }

    void patternsOfSpellings_data()
    {
        QTest::addColumn<QList<QByteArray>>("spellings");
        QTest::addColumn<QByteArray>("patterns"); // "-": none
        // Each spelling becomes "?*." followed by the spelling, and the results are joined by ';'.
        // The leading ? needs one character before the dot, so a dot-file like .jpg is not taken.
        QTest::newRow("each spelling") << QList<QByteArray>{"JPG", "jpeg", "jpg"} << QByteArray("?*.JPG;?*.jpeg;?*.jpg");
        QTest::newRow("a blank inside") << QList<QByteArray>{"a b"} << QByteArray("?*.a b");
        // No patterns are made for an empty list, and one bad spelling refuses the whole list, as
        // "jpg" together with "a*" shows.
        QTest::newRow("nothing chosen") << QList<QByteArray>{} << QByteArray("-");
        QTest::newRow("an asterisk") << QList<QByteArray>{"jpg", "a*"} << QByteArray("-");
        QTest::newRow("a question mark") << QList<QByteArray>{"a?"} << QByteArray("-");
        QTest::newRow("the separator") << QList<QByteArray>{"a;b"} << QByteArray("-");
        QTest::newRow("a trailing blank") << QList<QByteArray>{"ab "} << QByteArray("-");
        QTest::newRow("a line break") << QList<QByteArray>{"a\nb"} << QByteArray("-");
    }

    void patternsOfSpellings()
    {
        QFETCH(QList<QByteArray>, spellings);
        QFETCH(QByteArray, patterns);
        std::vector<std::string> given;
        for (const QByteArray &spelling : spellings)
            given.push_back(spelling.toStdString());
        const std::optional<std::string> made = ::typeFilterPatterns(given);
        // A missing result is shown as "-" so one QCOMPARE covers both outcomes.
        QCOMPARE(made ? QByteArray::fromStdString(*made) : QByteArray("-"), patterns);
    }

    // Past n types the rest is one row; the list's sums stay whole.
    void theRestIsOneRow()
    {
        // With two types kept, x (met as x and X, 20 bytes) and z (20 bytes) get rows. y (10) and
        // the extensionless d (10) fold into "(other)" with 20 bytes in 2 files.
        FileTypes types(2);
        for (const char *name : {"a.x", "b.X", "c.y", "d", "e.z", "f.z"})
            types.add(name, 10);
        QCOMPARE(described(types.take()), (QStringList{"x|X,x|20|2", "z|z|20|2", "(other)||20|2"}));
    }

    // A hundred thousand distinct extensions fill the table many times over: the sums stay whole, and
    // types far larger than the rest, met before, among and after them, are listed exactly.
    void manyTypesStayBounded()
    {
        // Three types are kept. The 100000 small extensions, each with i % 7 bytes, must land in
        // "(other)" with their exact sum and count. Meanwhile big (met first), Huge (met in the
        // middle) and late (met last) keep exact rows.
        FileTypes types(3);
        types.add("first.big", 1000000);
        std::int64_t small = 0;
        for (int i = 0; i < 100000; ++i) {
            const std::string name = "f." + std::to_string(i);
            types.add(name, i % 7);
            small += i % 7;
            if (i == 50000)
                types.add("middle.Huge", 2000000);
        }
        types.add("last.late", 900000);
        // big is met again after the flood, so its row must still be found and grow to 1000001
        // bytes in 2 files.
        types.add("again.big", 1);
        const std::vector<FileTypeRow> rows = types.take();
        QCOMPARE(described(rows), (QStringList{"huge|Huge|2000000|1", "big|big|1000001|2", "late|late|900000|1",
                                               "(other)||" + QString::number(small) + "|100000"}));
    }

    // Merged tables hold what each held, spellings joined, whichever thread met which file.
    void mergeJoinsSpellings()
    {
        FileTypes a(10);
        FileTypes b(10);
        // jpg from a (5 bytes) and JPG from b (7 bytes) join into one 12-byte row with both
        // spellings, and .profile has no extension, so it forms the (none) row.
        a.add("1.jpg", 5);
        a.add("2.c", 1);
        b.add("3.JPG", 7);
        b.add(".profile", 2);
        a.merge(b);
        QCOMPARE(described(a.take()), (QStringList{"jpg|JPG,jpg|12|2", "(none)||2|1", "c|c|1|1"}));
        // After the merge b yields no rows.
        QCOMPARE(described(b.take()), QStringList());
    }
};

// Runs the tests without a GUI application, and the moc include supplies the meta-object code that
// Q_OBJECT needs for a class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestFileTypes)
#include "tst_filetypes.moc"
