#include "FreshProcess.h"
#include "PrivateMounts.h"
#include "engine/filters/Matcher.h"
#include "engine/measure/FindLargestFiles.h"
#include "engine/measure/SizeEngine.h"
#include "engine/request/MeasureOptions.h"
#include "engine/results/Scan.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(MeasureOptions)

using Marks = QMap<QString, QString>;

namespace {

// A file of real data, so that it takes the disk space its size says (apart from rounding).
bool writeData(const std::string &path, std::size_t bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string data(bytes, 'x');
    const bool written = fd >= 0 && write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    return fd >= 0 && close(fd) == 0 && written;
}

// A file of size bytes with only its first block written: most of it is a hole.
bool writeSparse(const std::string &path, off_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool made = fd >= 0 && write(fd, "data", 4) == 4 && ftruncate(fd, size) == 0;
    return fd >= 0 && close(fd) == 0 && made;
}

// The fixture beneath root, except what lies on the file systems mounted at root/mnt and
// root/a/vol: top.bin, .git/HEAD, a/data.bin, a/sparse.bin (mostly a hole), a/.git/objects/obj,
// a/linked with three more names b/linked, b/again and b/deep/linked, b/small.txt.
bool makeFixture(const std::string &root)
{
    for (const char *folder : {"/.git", "/a", "/a/.git", "/a/.git/objects", "/a/vol", "/b", "/b/deep", "/mnt"}) {
        if (mkdir((root + folder).c_str(), 0755) != 0)
            return false;
    }
    return writeData(root + "/top.bin", 1000) && writeData(root + "/.git/HEAD", 41)
           && writeData(root + "/a/data.bin", 10000) && writeSparse(root + "/a/sparse.bin", 1 << 20)
           && writeData(root + "/a/.git/objects/obj", 5000) && writeData(root + "/a/linked", 20000)
           && link((root + "/a/linked").c_str(), (root + "/b/linked").c_str()) == 0
           && link((root + "/a/linked").c_str(), (root + "/b/again").c_str()) == 0
           && link((root + "/a/linked").c_str(), (root + "/b/deep/linked").c_str()) == 0
           && writeData(root + "/b/small.txt", 300);
}

// The file systems mounted inside the fixture, one a subfolder of root and one deeper; made in
// the child that has the mounts.
bool mountInside(const std::string &root)
{
    const std::string mnt = root + "/mnt";
    const std::string vol = root + "/a/vol";
    return mount("dirweight-test", mnt.c_str(), "tmpfs", 0, "size=4m") == 0 && writeData(mnt + "/inmount.bin", 7000)
           && mkdir((mnt + "/sub").c_str(), 0755) == 0 && writeData(mnt + "/sub/x.bin", 100)
           && mount("dirweight-test", vol.c_str(), "tmpfs", 0, "size=4m") == 0 && writeData(vol + "/vol.bin", 3000);
}

struct Found {
    std::string path; // relative to the measured folder
    std::string inode; // device and inode
    long links = 0;
    std::int64_t bytes = 0; // apparent or allocated, as the options say
};

// What find(1) lists of the files beneath root under options: -xdev for one file system, -prune
// for skipped folder names, %b for disk usage.
std::vector<Found> findFiles(const std::string &root, const MeasureOptions &options)
{
    std::string command = "find '" + root + "'";
    if (options.oneFileSystem)
        command += " -xdev";
    std::vector<std::string> patterns;
    if (const std::string skip = normalizedSkip(options.skip); !skip.empty())
        split(skip, ";", patterns);
    if (!patterns.empty()) {
        command += " -type d \\(";
        for (std::size_t i = 0; i < patterns.size(); ++i)
            command += (i ? " -o -name '" : " -name '") + patterns[i] + "'";
        command += " \\) -prune -o";
    }
    command += " ! -type d -printf '%P\\t%D:%i\\t%n\\t%s\\t%b\\n'";
    std::vector<Found> found;
    FILE *pipe = popen(command.c_str(), "r");
    char line[4096];
    while (pipe && fgets(line, sizeof line, pipe)) {
        const QList<QByteArray> fields = QByteArray(line).trimmed().split('\t');
        if (fields.size() != 5)
            continue;
        const std::int64_t bytes = options.diskUsage ? fields[4].toLongLong() * 512 : fields[3].toLongLong();
        found.push_back({fields[0].toStdString(), fields[1].toStdString(), fields[2].toLong(), bytes});
    }
    if (pipe)
        pclose(pipe);
    return found;
}

// The bytes of the files whose paths begin with prefix (all for an empty one, the loose files for
// "/"), each file with several names once when the options say so.
std::int64_t expectedBytes(const std::vector<Found> &files, const std::string &prefix, const MeasureOptions &options)
{
    std::set<std::string> seen;
    std::int64_t total = 0;
    for (const Found &f : files) {
        const bool inside = prefix == "/" ? f.path.find('/') == std::string::npos : f.path.starts_with(prefix);
        if (!inside || (options.linksOnce && f.links > 1 && !seen.insert(f.inode).second))
            continue;
        total += f.bytes;
    }
    return total;
}

// The scan's numbers, one line each: the total, each subfolder's bar with its mark, the loose
// files' bar; sorted.
QStringList measured(const ScanResult &result)
{
    QStringList lines{QStringLiteral("total=%1").arg(result.total)};
    for (const ScanBar &bar : result.bars) {
        const std::string name = bar.stringData.starts_with('*') ? "loose files" : bar.stringData.substr(bar.stringData.rfind('/') + 1);
        QString line = QStringLiteral("%1=%2").arg(QString::fromStdString(name)).arg(bar.bytes);
        if (bar.leftOut)
            line += QStringLiteral(" (%1)").arg(QLatin1String(bar.leftOut));
        lines << line;
    }
    lines.sort();
    return lines;
}

// What a scan of root should say, from find's listing; folders are root's subfolders, marks maps
// one to its expected mark.
QStringList expected(const std::string &root, const QStringList &folders, const MeasureOptions &options,
                     const Marks &marks)
{
    const std::vector<Found> files = findFiles(root, options);
    QStringList lines{QStringLiteral("total=%1").arg(expectedBytes(files, "", options))};
    for (const QString &folder : folders) {
        QString line = QStringLiteral("%1=%2").arg(folder).arg(expectedBytes(files, folder.toStdString() + "/", options));
        if (marks.contains(folder))
            line += QStringLiteral(" (%1)").arg(marks[folder]);
        lines << line;
    }
    if (const std::int64_t loose = expectedBytes(files, "/", options); loose > 0)
        lines << QStringLiteral("loose files=%1").arg(loose);
    lines.sort();
    return lines;
}

// A list of files as lines in its order, "path=bytes", then its total.
QStringList listed(const LargestFilesResult &found)
{
    QStringList lines;
    for (const FileRow &file : found.files)
        lines << QStringLiteral("%1=%2").arg(QString::fromStdString(file.path)).arg(file.bytes);
    return lines << QStringLiteral("total=%1").arg(found.total);
}

// What find says a list of the files beneath root shows (with directlyIn, of the files lying
// directly in it): largest first, equal sizes by path; with hard links once, a file with several
// names once, under the name that comes first.
QStringList expectedList(const std::string &root, const MeasureOptions &options, bool directlyIn)
{
    std::vector<Found> files = findFiles(root, options);
    std::erase_if(files, [&](const Found &f) { return directlyIn && f.path.find('/') != std::string::npos; });
    std::sort(files.begin(), files.end(), [](const Found &a, const Found &b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.path < b.path;
    });
    std::set<std::string> seen;
    QStringList lines;
    for (const Found &f : files) {
        if (!options.linksOnce || f.links == 1 || seen.insert(f.inode).second)
            lines << QStringLiteral("%1=%2").arg(QString::fromStdString(f.path)).arg(f.bytes);
    }
    return lines << QStringLiteral("total=%1").arg(expectedBytes(files, directlyIn ? "/" : "", options));
}

void writeLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

MeasureOptions options(bool oneFileSystem, const char *skip, bool diskUsage, bool linksOnce)
{
    return {oneFileSystem, skip, diskUsage, linksOnce};
}

const QStringList rootFolders{QStringLiteral(".git"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("mnt")};

// The option sets of the table, each with the marks its bars get.
struct OptionRow {
    const char *name;
    MeasureOptions options;
    Marks marks;
};

const std::vector<OptionRow> &optionRows()
{
    static const std::vector<OptionRow> rows{
        {"defaults", options(false, "", false, false), {}},
        {"one file system", options(true, "", false, false), {{"mnt", "other file system"}}},
        {"skip .git", options(false, ".git", false, false), {{".git", "skipped"}}},
        {"skip by wildcards", options(false, " *.git ; mn? ;", false, false), {{".git", "skipped"}, {"mnt", "skipped"}}},
        {"disk usage", options(false, "", true, false), {}},
        {"hard links once", options(false, "", false, true), {}},
        {"all four", options(true, ".git", true, true), {{".git", "skipped"}, {"mnt", "other file system"}}},
    };
    return rows;
}

} // namespace

class TestMeasuring : public QObject {
    Q_OBJECT

private:
    // Builds the fixture, mounts the file system inside it in a child process of its own, and
    // runs work there with the fixture's root; work writes what the parent compares. Skips
    // where no mount namespace can be had.
    void inFixture(const QTemporaryDir &dir, const std::function<int(const std::string &)> &work)
    {
        const std::string root = dir.filePath(QStringLiteral("root")).toStdString();
        QVERIFY(mkdir(root.c_str(), 0755) == 0);
        QVERIFY(makeFixture(root));
        const int status = inPrivateMounts([&] { return mountInside(root) ? work(root) : 3; });
        if (status < 0)
            QSKIP("no mount namespace can be had here");
        QVERIFY2(status != 3, "the file system inside the fixture could not be mounted");
        QCOMPARE(status, 0);
    }

    // Runs measure in the fixture, which returns what the engine says and what find says, and
    // compares the two.
    void sameAsFind(const std::function<std::pair<QStringList, QStringList>(const std::string &)> &measure)
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("measured"));
        const QString oracle = dir.filePath(QStringLiteral("expected"));
        inFixture(dir, [&](const std::string &root) {
            const auto [got, want] = measure(root);
            writeLines(out, got);
            writeLines(oracle, want);
            return 0;
        });
        QCOMPARE(readLines(out), readLines(oracle));
    }

private slots:
    void optionsMeasureAsFindCounts_data()
    {
        QTest::addColumn<MeasureOptions>("options");
        QTest::addColumn<Marks>("marks");
        QTest::addColumn<int>("threads");
        for (const OptionRow &row : optionRows()) {
            for (const int threads : {1, 4})
                QTest::addRow("%s, %d threads", row.name, threads) << row.options << row.marks << threads;
        }
    }

    void optionsMeasureAsFindCounts()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(MeasureOptions, options);
        QFETCH(Marks, marks);
        QFETCH(int, threads);
        sameAsFind([&](const std::string &root) {
            SizeEngine engine;
            engine.setThreadCount(threads);
            engine.setMeasureOptions(options);
            ScanProgress quiet;
            return std::pair(measured(runScan(engine, root, true, "*", QStringLiteral("All files"), quiet)),
                             expected(root, rootFolders, options, marks));
        });
    }

    // Largest Files (and the report's --largest) and Show Files list what find lists under each
    // option set, and count the total a scan counts.
    void listsAsFindLists_data() { optionsMeasureAsFindCounts_data(); }

    void listsAsFindLists()
    {
        RUN_IN_FRESH_PROCESS();
        QFETCH(MeasureOptions, options);
        QFETCH(int, threads);
        sameAsFind([&](const std::string &root) {
            SizeEngine engine;
            engine.setThreadCount(threads);
            ScanProgress quiet;
            QStringList got;
            QStringList want;
            const MeasureRequest whole(root, {QStringLiteral("All files"), "*", {}}, options);
            got << QStringLiteral("largest:") << listed(findLargestFiles(engine, whole, 1000, quiet));
            want << QStringLiteral("largest:") << expectedList(root, options, false);
            // The scan's total is the list's.
            got << QStringLiteral("scan total=%1").arg(runScan(engine, whole, true, quiet).total);
            want << QStringLiteral("scan total=%1").arg(expectedBytes(findFiles(root, options), "", options));
            for (const std::string &folder : {root, root + "/b"}) {
                const MeasureRequest request(folder, {QStringLiteral("All files"), "*", {}}, options);
                got << QStringLiteral("directly in:")
                    << listed(findLargestFiles(engine, request, SIZE_MAX, quiet, Depth::DirectlyIn));
                want << QStringLiteral("directly in:") << expectedList(folder, options, true);
            }
            return std::pair(got, want);
        });
    }

    // One engine measures under every option set in turn, then again from its cache: each
    // setting keeps totals of its own, so none is served under another.
    void cacheKeepsTheSettingsApart()
    {
        RUN_IN_FRESH_PROCESS();
        sameAsFind([&](const std::string &root) {
            SizeEngine engine;
            QStringList got;
            QStringList want;
            for (int round = 0; round < 2; ++round) {
                for (const OptionRow &row : optionRows()) {
                    engine.setMeasureOptions(row.options);
                    ScanProgress quiet;
                    const QString name = QStringLiteral("round %1, %2: ").arg(round).arg(QLatin1String(row.name));
                    // The subfolders' totals come from the cache in the second round.
                    for (const QString &line : measured(runScan(engine, root + "/b", true, "*", QString(), quiet)))
                        got << name + "b/" + line;
                    for (const QString &line : measured(runScan(engine, root, true, "*", QString(), quiet)))
                        got << name + line;
                    for (const QString &line : expected(root + "/b", {QStringLiteral("deep")}, row.options, {}))
                        want << name + "b/" + line;
                    for (const QString &line : expected(root, rootFolders, row.options, row.marks))
                        want << name + line;
                }
            }
            return std::pair(got, want);
        });
    }
};

QTEST_GUILESS_MAIN(TestMeasuring)
#include "tst_measuring.moc"
