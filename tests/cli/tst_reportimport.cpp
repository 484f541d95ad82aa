/*
 * Runs the dirweight-report executable as a child process on scan exports and checks its JSON or
 * text output, exit code and standard error. Every child goes through report(), which gives it an
 * empty XDG_CONFIG_HOME and the C.UTF-8 locale, writes the given bytes to its standard input and
 * then closes that input. Each data-driven slot pairs a _data table with a test that runs the
 * report once per row. measuresTheScan runs every row twice: once with --import on the export and
 * once with -f - and the same bytes on standard input. A failure is expected as exit code 2, empty
 * standard output and one line on standard error that begins "dirweight-report: ".
 */
#include "Chain.h"
#include "Tree.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a finished child left behind: its exit code and everything it wrote to each stream.
struct Run {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// The report run with arguments and input; inChild runs in the child before the report starts.
Run report(const QStringList &arguments, const QByteArray &input = {}, const std::function<void()> &inChild = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The temporary folder lives until report() returns, so the empty config home outlasts the
    // child and no user settings can change the output.
    QTemporaryDir emptyConfig;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), emptyConfig.path());
    // A fixed locale keeps the output the same whatever locale the machine running the tests uses.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    // On Unix the modifier runs in the forked child before exec, so anything it changes (such as
    // closing a descriptor) is seen by the report from its first instruction.
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start(QStringLiteral(DIRWEIGHT_REPORT), arguments);
    p.write(input);
    // Closing the write channel gives the child end of file, so a report reading "-" stops after
    // the given bytes instead of waiting for more.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// The -x test relies on the first export carrying device numbers and the second carrying none.
const QString ncduExport = QStringLiteral(DIRWEIGHT_TEST_DATA "/ncdu-1.18.json");
const QString gduExport = QStringLiteral(DIRWEIGHT_TEST_DATA "/gdu-5.22.json");

} // namespace

// The report of a scan read from an export, as of a folder on disk; the export's tree is in
// tests/engine/data/make-fixtures.sh.
class TestReportImport : public QObject {
    Q_OBJECT

private slots:
    void measuresTheScan_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("firstBar");
        const QString root = QStringLiteral("/tmp/dirweight-fixture/tree");
        // Rows give the arguments after the source, the path and total the JSON must report, and
        // the data of its first bar; the whole tree totals 1,010,018 bytes, of which b holds
        // 1,005,000 and a holds 5,012.
        QTest::newRow("its folder") << QStringList{} << root << qint64(1010018) << root + "/b";
        QTest::newRow("a folder in it") << QStringList{"b"} << root + "/b" << qint64(1005000)
                                        << "*" + root + "/b";
        // A trailing slash, a doubled slash and "." or ".." parts all resolve to the same folder
        // root/a, so these three rows expect the same result.
        QTest::newRow("by its full path") << QStringList{root + "/a/"} << root + "/a" << qint64(5012)
                                          << root + "/a/deep";
        QTest::newRow("doubled slash") << QStringList{root + "//a"} << root + "/a" << qint64(5012) << root + "/a/deep";
        QTest::newRow("dot parts") << QStringList{"./b/../a/."} << root + "/a" << qint64(5012) << root + "/a/deep";
        // With --links-once the total drops by 5,000 bytes, from 1,010,018 to 1,005,018.
        QTest::newRow("links once") << QStringList{"--links-once"} << root << qint64(1005018) << root + "/b";
        QTest::newRow("filter") << QStringList{"--patterns", "*.txt"} << root << qint64(12) << root + "/a";
        // Skipping b leaves 1,010,018 − 1,005,000 = 5,018 bytes.
        QTest::newRow("skipping") << QStringList{"--skip", "b"} << root << qint64(5018) << root + "/a";
        QTest::newRow("largest") << QStringList{"--largest", "1"} << root << qint64(1010018) << root + "/b/sparse.img";
    }

    void measuresTheScan()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, path);
        QFETCH(qint64, total);
        QFETCH(QString, firstBar);
        // Each row is checked once from the named file and once from standard input, so both ways
        // of reading must give the same report.
        for (const bool fromInput : {false, true}) {
            QFile file(ncduExport);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList source = fromInput ? QStringList{"-f", "-"} : QStringList{"--import", ncduExport};
            // The export's bytes go to standard input only when "-f -" is given; otherwise the
            // child gets empty input.
            const Run run = report(QStringList{"--json"} + source + arguments, fromInput ? file.readAll() : QByteArray());
            // Standard error is compared before the exit code so that a failing run shows its
            // message.
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(run.exitCode, 0);
            const QJsonObject o = QJsonDocument::fromJson(run.out).object();
            QCOMPARE(o.value("path").toString(), path);
            QCOMPARE(o.value("total").toInteger(), total);
            QCOMPARE(o.value("bars").toArray().first().toObject().value("data").toString(), firstBar);
        }
    }

    // A folder the scanning program left out is marked as the measuring options mark one.
    void leftOutIsMarked()
    {
        const Run run = report({QStringLiteral("--import"), ncduExport});
        QCOMPARE(run.exitCode, 0);
        // Without --json the report writes text; the folder left out shows with a zero size and
        // "(skipped)" after the separator.
        QVERIFY(run.out.contains("0.00 Bytes   \xc2\xbb   skipme (skipped)\n"));
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("arguments");
        // A message that starts with ':' follows the file's path; any other message follows the
        // missing folder's path instead.
        QTest::addColumn<QString>("message"); // after "dirweight-report: " and the file's path
        // A minimal export: version 1.2, empty metadata, a root named /srv holding one folder
        // named sub.
        const QByteArray good = "[1,2,{},[{\"name\":\"/srv\"},[{\"name\":\"sub\"}]]]";
        QTest::newRow("empty") << QByteArray() << QStringList{} << ": line 1, byte 0: the file is empty";
        // The first 24 bytes end with the '}' that closes the root's object at offset 23, so the
        // text runs out at byte 24, where the list needs ',' or ']'.
        QTest::newRow("cut short") << good.left(24) << QStringList{}
                                   << ": line 1, byte 24: the file ends in the middle of the scan (cut short?) where "
                                      "',' or ']' should follow";
        QTest::newRow("not JSON") << QByteArray("\x7f" "ELF") << QStringList{}
                                  << ": line 1, byte 0: not JSON of a scan export: byte 0x7f where '[' (an export "
                                     "begins with it) should be";
        // The byte offset points at the major version number, just after the opening '['.
        QTest::newRow("major version") << QByteArray("[3,0,{},[]]") << QStringList{}
                                       << ": line 1, byte 1: major version 3 of the format; this program reads version 1";
        // Byte 45 is the '-' of -1: the prefix up to the root's '}' is 24 bytes, then
        // ",{\"name\":\"f\",\"asize\":" takes the offsets 24 to 44.
        QTest::newRow("negative size") << QByteArray("[1,2,{},[{\"name\":\"/srv\"},{\"name\":\"f\",\"asize\":-1}]]")
                                       << QStringList{} << ": line 1, byte 45: \"asize\" is a negative size";
        // "other" resolves under the scan's root to /srv/other, and this message puts that path
        // first and the file's path last.
        QTest::newRow("no such folder in it") << good << QStringList{"other"} << " is not a folder in the scan";
    }

    void badInput()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("scan.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Checking the byte count makes sure the child reads exactly the row's text.
        QCOMPARE(file.write(text), text.size());
        file.close();
        const Run run = report(QStringList{"--import", file.fileName()} + arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        // The two message forms differ in where the file's path goes, as the _data column's note
        // describes.
        if (message.startsWith(QLatin1Char(':')))
            QCOMPARE(QString::fromUtf8(run.err), "dirweight-report: " + file.fileName() + message + "\n");
        else
            QCOMPARE(QString::fromUtf8(run.err),
                     "dirweight-report: /srv/other" + message + " " + file.fileName() + "\n");
    }

    // What is not a regular file is refused at once, never waited for: a FIFO without a writer
    // would hold the report until one came.
    void notAFile_data()
    {
        QTest::addColumn<QString>("source"); // made in a temporary folder, or "-"
        QTest::addColumn<QString>("message");
        QTest::newRow("FIFO without a writer") << "fifo"
                                               << "fifo: it is a FIFO, not a regular file (give - to read standard input)";
        QTest::newRow("folder") << "folder" << "folder: it is a folder, not a regular file (give - to read standard input)";
        QTest::newRow("closed standard input") << "-" << "standard input is closed";
    }

    void notAFile()
    {
        QFETCH(QString, source);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Both the FIFO and the folder are made for every row, so each row finds its source in the
        // same temporary folder.
        QVERIFY(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600) == 0);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const bool input = source == QLatin1String("-");
        // For "-" the child closes its own standard input before the report starts; the lambda
        // captures input by value because it runs in the child after the fork.
        const Run run = report({QStringLiteral("--import"), input ? source : dir.filePath(source)}, {}, [input] {
            if (input)
                close(STDIN_FILENO);
        });
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        // Standard input has no path, so its message has no folder prefix.
        QCOMPARE(QString::fromUtf8(run.err),
                 "dirweight-report: " + (input ? QString() : dir.path() + "/") + message + "\n");
    }

    // A scan without devices cannot keep to one file system: -x is not applied, and neither the
    // title nor the options claim it, while stderr says why.
    void oneFileSystemNeedsDevices_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("applied");
        QTest::newRow("with devices") << ncduExport << true;
        QTest::newRow("without devices") << gduExport << false;
    }

    void oneFileSystemNeedsDevices()
    {
        QFETCH(QString, file);
        QFETCH(bool, applied);
        // -x is asked for together with --json, so the JSON shows whether the option was applied.
        const Run run = report({QStringLiteral("--json"), QStringLiteral("-x"), QStringLiteral("--import"), file});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.err),
                 applied ? QString()
                         : "dirweight-report: " + file
                               + ": the scan has no device numbers, so -x cannot keep to one file system; measured "
                                 "across all\n");
        const QJsonObject o = QJsonDocument::fromJson(run.out).object();
        // The options object and the title's second line must both agree with whether -x took
        // effect.
        QCOMPARE(o.value("options").toObject().value("oneFileSystem").toBool(), applied);
        QCOMPARE(o.value("title").toArray().at(1).toString().contains(QLatin1String("one file system")), applied);
    }

    // A tree 60,000 folders deep, exported by the report and read back: depth costs no call stack
    // and meets no limit on either side.
    void deepExportReadBack()
    {
        constexpr int Levels = 60000;
        Tree tree;
        // The chain is built on disk under the Tree's root, and its topmost folder is the one the
        // report exports.
        const std::string top = makeChain(tree.root(), "d", Levels, 1, 777, false).front();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("deep.json"));
        const Run exported = report({QStringLiteral("--export"), file, QString::fromStdString(top)});
        // The deep tree is removed before any check, because a failing QCOMPARE returns at once
        // and would otherwise leave it on disk.
        removeChain(top, "d");
        QCOMPARE(exported.err, QByteArray());
        QCOMPARE(exported.exitCode, 0);
        const Run run = report({QStringLiteral("--json"), QStringLiteral("--import"), file});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // The imported total must come back as Levels + 777 = 60,777 bytes.
        QCOMPARE(QJsonDocument::fromJson(run.out).object().value("total").toInteger(), qint64(Levels + 777));
    }

    void missingFile()
    {
        // -f takes a path as --import does; a path that does not exist gives the system's error
        // text after the path and exit code 2.
        const Run run = report({QStringLiteral("-f"), QStringLiteral("/no/such/scan.json")});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, QByteArray("dirweight-report: /no/such/scan.json: No such file or directory\n"));
    }
};

// No QApplication is made, since every check runs in a child process.
QTEST_APPLESS_MAIN(TestReportImport)
#include "tst_reportimport.moc"
