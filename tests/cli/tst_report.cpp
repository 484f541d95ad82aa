/*
 * Runs the built dirweight-report as a child process and checks its exit code, standard output and
 * standard error option by option: JSON and text reports, filters, measuring options, threads,
 * largest files, types, export, escaping, write failures and signals. The helpers start it in four
 * ways: with an empty configuration folder of its own and the C.UTF-8 locale; as an unprivileged
 * user under an optional process limit; by fork and exec onto chosen descriptors with a chosen
 * SIGPIPE disposition; or pinned to one CPU. Trees come from Tree, and results are compared with
 * literal text or with a run on one thread.
 */
#include "LeakCheck.h"
#include "OtherUser.h"
#include "Tree.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Everything a finished run leaves: its exit code and both output streams, read whole after it
// ends.
struct Run {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Each run gets a configuration folder of its own, empty unless configHome is given, so the saved
// filters of whoever runs the tests never reach it. It also gets a fixed locale, so its output
// does not follow the machine's.
Run report(const QStringList &arguments, const QString &configHome = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lives until the function returns, after the wait, so the folder exists for the whole run.
    QTemporaryDir emptyConfig;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.isEmpty() ? emptyConfig.path() : configHome);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DIRWEIGHT_REPORT), arguments);
    // The result of the wait is not looked at; whatever the process printed by then is returned.
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// The filter file in the configuration folder config.
void saveFilters(const QTemporaryDir &config, const QByteArray &text)
{
    // mkpath makes the dirweight subfolder and any parent it lacks.
    QDir().mkpath(config.filePath(QStringLiteral("dirweight")));
    QFile filters(config.filePath(QStringLiteral("dirweight/DirweightFilters.txt")));
    // QVERIFY and QCOMPARE in a void helper mark the test failed but return only from the helper,
    // so the calling test goes on.
    QVERIFY(filters.open(QIODevice::WriteOnly));
    // The bytes are written as given, \r\n line ends and bytes that are not UTF-8 included.
    QCOMPARE(filters.write(text), text.size());
}

// The report as an ordinary user: permissions do not bind root, nor a limit of processes. Runs
// the copy given, which nobody can reach.
Run reportAsNobody(const ReachableCopy &copy, const QStringList &arguments, rlim_t processes = RLIM_INFINITY)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No configuration can be read from there, so no saved filter is in play.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The leak check of a sanitizer build stops the world on a thread of its own at exit, which
    // the limit refuses too.
    if (processes != RLIM_INFINITY)
        withoutLeakCheck(env);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(copy.folder());
    // Runs in the child after fork and before exec. The exit codes 98 and 97 tell a failed change
    // of user from a refused limit, and the test sees them as the run's exit code.
    p.setChildProcessModifier([processes] {
        if (!becomeNobody())
            _exit(98);
        // Soft and hard limits alike, so the program cannot raise the soft one again.
        const struct rlimit limit = {processes, processes};
        // Set after the change of user, so it is checked against nobody's threads, not root's;
        // RLIM_INFINITY leaves the limits as inherited.
        if (processes != RLIM_INFINITY && setrlimit(RLIMIT_NPROC, &limit) != 0)
            _exit(97);
    });
    p.start(copy.program(), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// The report on folder in a child process with the descriptors given as its standard output and
// error, and SIGPIPE as given (SIG_DFL or SIG_IGN).
pid_t startReport(const std::string &folder, int out, int err, sighandler_t pipeSignal)
{
    // The child alone runs the branch below; the parent gets the child's pid back without waiting.
    const pid_t child = fork();
    if (child == 0) {
        // An ignored SIGPIPE stays ignored across exec and a default one stays default, so the
        // report starts with the disposition chosen here.
        signal(SIGPIPE, pipeSignal);
        // The descriptors passed stay open in the child besides being copied onto 1 and 2, so a
        // pipe's write end held by the child closes only when the child ends.
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execl(DIRWEIGHT_REPORT, DIRWEIGHT_REPORT, folder.c_str(), static_cast<char *>(nullptr));
        // Reached only if exec fails; 127 is the status a shell gives a command it cannot run.
        _exit(127);
    }
    return child;
}

// Why the report cannot run as nobody on the tree at root, for a skip; empty when it can.
QString whyNotAsNobody(const ReachableCopy &copy, const std::string &root)
{
    // The copy's own reason comes first; only a usable copy leads to asking whether nobody can
    // read and search root.
    if (!copy.whyNot().isEmpty())
        return copy.whyNot();
    return whyNobodyCannotReach(root, R_OK | X_OK);
}

// The report allowed to run on one CPU only, the first this process may use, as taskset(1) would.
Run reportOnOneCpu(const QStringList &arguments)
{
    // The CPUs this process may run on. 95 is returned as the exit code, which the test compares
    // with 0, when they cannot be read.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return {95, {}, {}};
    int first = 0;
    // A successful sched_getaffinity leaves at least one CPU in the set, so the loop stops; with
    // CPUs 2 and 3 allowed, first is 2.
    while (!CPU_ISSET(first, &allowed))
        ++first;
    QProcess p;
    // In the child before exec: the report starts on that one CPU, and the threads it makes
    // inherit the mask. 96 is the exit code when the kernel refuses.
    p.setChildProcessModifier([first] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            _exit(96);
    });
    p.start(QStringLiteral(DIRWEIGHT_REPORT), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT

private slots:
    void jsonOfASmallTree()
    {
        Tree t;
        t.file("A/big/x.jpg", 3000);
        t.file("A/big/inner/y.png", 2000);
        t.file("A/small/z.txt", 10);
        t.file("A/loose.jpg", 1);
        QTemporaryDir config;
        // Two saved filters with lines ended by \r\n; Images matches the .jpg and .png files, so
        // z.txt counts nowhere.
        saveFilters(config, "Images=*.jpg; *.png\r\nDocs=*.txt\r\n");

        // The filter is asked for as IMAGES; the checks below show it chosen without regard to
        // case and reported under its saved name.
        const Run run = report({QStringLiteral("--json"), QStringLiteral("--filter"), QStringLiteral("IMAGES"),
                                QString::fromStdString(t.path("A"))}, config.path());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject o = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(o.value("path").toString(), QString::fromStdString(t.path("A")));
        QCOMPARE(o.value("filter").toString(), QStringLiteral("Images"));
        QCOMPARE(o.value("patterns").toString(), QStringLiteral("*.jpg; *.png"));
        // 3000 + 2000 + 1 = 5001, every matching file under A; the 10 bytes of z.txt are left out.
        QCOMPARE(o.value("total").toInteger(), 5001);
        // loose.jpg is the only file lying directly in A, and files counts 1 here.
        QCOMPARE(o.value("files").toInteger(), 1);
        QCOMPARE(o.value("cancelled").toBool(), false);
        QCOMPARE(o.value("title").toArray().at(1).toString(), QStringLiteral("Filter: Images"));
        const QJsonArray bars = o.value("bars").toArray();
        // Three bars, largest value first: big with 5000, A's own files with 1, and small with 0.
        QCOMPARE(bars.size(), 3);
        // 5000 / 1024 = 4.8828..., shown as 4.88 Kb, then three blanks, », three blanks and the
        // folder's name.
        QCOMPARE(bars[0].toObject().value("label").toString(), QStringLiteral("4.88 Kb   \u00BB   big"));
        QCOMPARE(bars[0].toObject().value("value").toInteger(), 5000);
        QCOMPARE(bars[0].toObject().value("data").toString(), QString::fromStdString(t.path("A/big")));
        // The bar of the files lying in A itself carries A's path with a leading *.
        QCOMPARE(bars[1].toObject().value("data").toString(), QString::fromStdString("*" + t.path("A")));
        // small is still listed, with 0, though nothing in it matches.
        QCOMPARE(bars[2].toObject().value("value").toInteger(), 0);
    }

    void textWithPatterns()
    {
        Tree t;
        t.file("A/sub/a.txt", 2048);
        t.file("A/sub/b.bin", 999);
        // Patterns given directly, with no saved filter: the title names them, and b.bin's 999
        // bytes count nowhere.
        const Run run = report({QStringLiteral("--patterns"), QStringLiteral("*.txt"), QString::fromStdString(t.path("A"))});
        QCOMPARE(run.exitCode, 0);
        // The text is the folder, the filter line, the total, then one line per bar; 2048 bytes
        // show as 2.00 Kb.
        QCOMPARE(QString::fromUtf8(run.out), QString::fromStdString(t.path("A")) + QStringLiteral(
                     "\nFilter: *.txt\nTotal Size: 2.00 Kb\n2.00 Kb   \u00BB   sub\n"));
    }

    // The measuring options reach the scan, and the output names those in effect.
    void measuringOptions_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("text");
        // With no flags every option is off and skip is empty. main.cpp's 100 bytes are the whole
        // total, and the empty .git still gets a bar.
        QTest::newRow("defaults") << QStringList{} << R"({"diskUsage":false,"linksOnce":false,"oneFileSystem":false,"skip":""})"
                                  << "Filter: All files\nTotal Size: 100.00 Bytes\n100.00 Bytes   \u00BB   src\n"
                                     "0.00 Bytes   \u00BB   .git\n";
        // The skip value " .git ;" comes back as .git, with the blanks and the empty piece after ;
        // dropped. Disk usage counts the sparse main.cpp as 0 bytes, and the skipped .git is
        // marked (skipped).
        QTest::newRow("all four") << QStringList{"-x", "--skip", " .git ;", "--disk-usage", "--links-once"}
                                  << R"({"diskUsage":true,"linksOnce":true,"oneFileSystem":true,"skip":".git"})"
                                  << "Filter: All files \u00B7 one file system \u00B7 skipping .git \u00B7 disk usage "
                                     "\u00B7 hard links once\nTotal Size: 0.00 Bytes\n0.00 Bytes   \u00BB   src\n"
                                     "0.00 Bytes   \u00BB   .git (skipped)\n";
        // --one-file-system is the long form of -x; skipping src leaves nothing to count, so the
        // total is 0 and src is marked (skipped).
        QTest::newRow("long name") << QStringList{"--one-file-system", "--skip", "src"}
                                   << R"({"diskUsage":false,"linksOnce":false,"oneFileSystem":true,"skip":"src"})"
                                   << "Filter: All files \u00B7 one file system \u00B7 skipping src\n"
                                      "Total Size: 0.00 Bytes\n0.00 Bytes   \u00BB   .git\n0.00 Bytes   \u00BB   src (skipped)\n";
    }

    void measuringOptions()
    {
        QFETCH(QStringList, flags);
        QFETCH(QString, options);
        QFETCH(QString, text);
        Tree t; // sparse files: no disk space
        t.folder("A/.git");
        t.file("A/src/main.cpp", 100);
        const QString folder = QString::fromStdString(t.path("A"));
        const Run json = report(QStringList{QStringLiteral("--json")} + flags + QStringList{folder});
        QCOMPARE(json.exitCode, 0);
        const QJsonObject o = QJsonDocument::fromJson(json.out).object();
        // QJsonObject keeps its keys sorted, so the compact text compares with the literal
        // whatever order the report wrote them in.
        QCOMPARE(QJsonDocument(o.value("options").toObject()).toJson(QJsonDocument::Compact), options.toUtf8());
        const Run plain = report(flags + QStringList{folder});
        QCOMPARE(plain.exitCode, 0);
        // Bars of equal size come in the order the folder lists them, which the file system chooses.
        auto barsSorted = [](const QString &output) {
            QStringList lines = output.split(QLatin1Char('\n'));
            // The path, filter and total lines stay in place and only the bars are sorted; min
            // keeps the start inside a list shorter than three lines. The empty piece after the
            // final newline is sorted along on both sides alike.
            std::sort(lines.begin() + std::min<qsizetype>(3, lines.size()), lines.end());
            return lines;
        };
        // The expected text gets the folder line that the data rows leave out.
        QCOMPARE(barsSorted(QString::fromUtf8(plain.out)), barsSorted(folder + QLatin1Char('\n') + text));
    }

    // Any number of threads prints what one thread prints.
    void threadsPrintWhatOneThreadPrints()
    {
        Tree t;
        for (int i = 0; i < 40; ++i)
            t.file("A/s" + QByteArray::number(i % 7) + "/d" + QByteArray::number(i) + "/f.txt", 1000 + i);
        t.file("A/loose.txt", 5);
        const QString folder = QString::fromStdString(t.path("A"));
        const Run one = report({QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("--json"), folder});
        QCOMPARE(one.exitCode, 0);
        for (const char *threads : {"2", "5"}) {
            const Run many = report({QStringLiteral("--json"), QStringLiteral("--jobs"), QString::fromLatin1(threads), folder});
            QCOMPARE(many.exitCode, 0);
            // Byte for byte, so the order of the bars and every number are the same whether one
            // thread walked or several.
            QCOMPARE(many.out, one.out);
        }
    }

    // The same list as the window's Largest Files, on one thread or several, as text and JSON.
    void largestFiles()
    {
        Tree t;
        t.file("W/loose.txt", 500);
        t.file("W/a/x.txt", 500);
        t.file("W/b/x.txt", 500);
        t.file("W/b/deep/big.iso", 9000);
        // A name holding a terminal escape sequence: escaped as \x1b in the text, kept raw in the
        // JSON label.
        t.file("W/b/deep/\x1b[2Jodd.txt", 700);
        t.file("W/c/small.txt", 1);
        const QString folder = QString::fromStdString(t.path("W"));
        // The four largest of the five .txt files; the 1-byte small.txt is the one left out.
        const Run text = report({QStringLiteral("--largest"), QStringLiteral("4"), QStringLiteral("--patterns"),
                                 QStringLiteral("*.txt"), folder});
        QCOMPARE(text.exitCode, 0);
        // 500 * 3 + 700 + 1 = 2201 bytes of .txt, and 2201 / 1024 = 2.149..., shown as 2.15 Kb.
        // The total counts every matching file, not just those listed. Each line names a file by
        // its path from the folder, and the three of 500 bytes come in the order of those paths.
        QCOMPARE(QString::fromUtf8(text.out),
                 folder + QStringLiteral("\nFilter: *.txt\nTotal Size: 2.15 Kb\n"
                                         "700.00 Bytes   \u00BB   b/deep/\\x1b[2Jodd.txt\n"
                                         "500.00 Bytes   \u00BB   a/x.txt\n"
                                         "500.00 Bytes   \u00BB   b/x.txt\n"
                                         "500.00 Bytes   \u00BB   loose.txt\n"));
        const Run one = report({QStringLiteral("--largest"), QStringLiteral("3"), QStringLiteral("--json"),
                                QStringLiteral("--jobs"), QStringLiteral("1"), folder});
        const Run four = report({QStringLiteral("--largest"), QStringLiteral("3"), QStringLiteral("--json"),
                                 QStringLiteral("--jobs"), QStringLiteral("4"), folder});
        QCOMPARE(one.exitCode, 0);
        // Four threads must give the JSON of one, byte for byte.
        QCOMPARE(four.out, one.out);
        const QJsonObject o = QJsonDocument::fromJson(one.out).object();
        // With no patterns every file counts: 3 * 500 + 9000 + 700 + 1 = 11201, though only three
        // are listed.
        QCOMPARE(o.value("total").toInteger(), 11201);
        const QJsonArray files = o.value("bars").toArray();
        QCOMPARE(files.size(), 3);
        QCOMPARE(files[0].toObject().value("data").toString(), QString::fromStdString(t.path("W/b/deep/big.iso")));
        QCOMPARE(files[0].toObject().value("value").toInteger(), 9000);
        // The label read back from the JSON holds the raw escape byte, unlike the text output.
        QCOMPARE(files[1].toObject().value("label").toString(), QStringLiteral("700.00 Bytes   \u00BB   b/deep/\x1b[2Jodd.txt"));
        QCOMPARE(files[2].toObject().value("data").toString(), QString::fromStdString(t.path("W/a/x.txt")));
        // files is 3 here, one per listed file.
        QCOMPARE(o.value("files").toInteger(), 3);
        // The measuring options hold at the top as below it, and the title names them.
        const Run skipping = report({QStringLiteral("--largest"), QStringLiteral("9"), QStringLiteral("--skip"),
                                     QStringLiteral("b;deep"), QStringLiteral("--patterns"), QStringLiteral("*.txt"), folder});
        QCOMPARE(skipping.exitCode, 0);
        QCOMPARE(QString::fromUtf8(skipping.out),
                 folder + QStringLiteral("\nFilter: *.txt \u00B7 skipping b;deep\nTotal Size: 1001.00 Bytes\n"
                                         "500.00 Bytes   \u00BB   a/x.txt\n"
                                         "500.00 Bytes   \u00BB   loose.txt\n"
                                         "1.00 Bytes   \u00BB   c/small.txt\n"));
    }

    // Types of a tree in text and JSON, with the count as given or the default, on one thread
    // and on four, from the disk and from its export.
    void fileTypes()
    {
        Tree t;
        // Extensions jpg, JPG, txt and gz, and .bashrc, which the report counts as having no
        // extension.
        t.file("W/a.jpg", 300);
        t.file("W/sub/b.JPG", 200);
        t.file("W/sub/c.txt", 50);
        t.file("W/.bashrc", 7);
        t.file("W/sub/d.gz", 5);
        const QString folder = QString::fromStdString(t.path("W"));
        // Two rows asked for: the largest two types, then all the rest in one row.
        const Run text = report({QStringLiteral("--types"), QStringLiteral("2"), folder});
        QCOMPARE(text.exitCode, 0);
        // jpg and JPG make one type of 300 + 200 = 500 bytes, with the spellings seen listed after
        // it. The total is 500 + 50 + 7 + 5 = 562 bytes. So 500 / 562 shows as 89.0 %, 50 / 562 as
        // 8.9 %, and the remaining 12 bytes of .bashrc and d.gz as 2.1 %.
        QCOMPARE(QString::fromUtf8(text.out),
                 folder + QStringLiteral("\nFilter: All files\nTotal Size: 562.00 Bytes\n"
                                         "500.00 Bytes   \u00BB   jpg (JPG, jpg) \u00B7 2 files \u00B7 89.0 %\n"
                                         "50.00 Bytes   \u00BB   txt \u00B7 1 file \u00B7 8.9 %\n"
                                         "12.00 Bytes   \u00BB   (other types) \u00B7 2 files \u00B7 2.1 %\n"));
        QTemporaryDir dir;
        const QString scan = dir.filePath(QStringLiteral("scan.json"));
        // The tree is exported once, then read back with --import below as a second source.
        QCOMPARE(report({QStringLiteral("--export"), scan, folder}).exitCode, 0);
        QByteArray first;
        // Two sources times two thread counts: four runs that must all agree.
        for (const QStringList &source : {QStringList{folder}, QStringList{QStringLiteral("--import"), scan}}) {
            for (const char *jobs : {"1", "4"}) {
                const Run json = report(QStringList{QStringLiteral("--json"), QStringLiteral("--jobs"), QString::fromLatin1(jobs),
                                                    QStringLiteral("--types")}
                                        + source);
                QCOMPARE(json.exitCode, 0);
                const QJsonObject o = QJsonDocument::fromJson(json.out).object();
                QCOMPARE(o.value("total").toInteger(), 562);
                QCOMPARE(o.value("files").toInteger(), 5);
                const QJsonArray types = o.value("bars").toArray();
                // With no count given, all four types are listed: jpg, txt, the 7 bytes without
                // extension, and gz.
                QCOMPARE(types.size(), 4);
                QCOMPARE(types[0].toObject().value("data").toString(), QStringLiteral("jpg"));
                QCOMPARE(types[0].toObject().value("value").toInteger(), 500);
                QCOMPARE(types[0].toObject().value("files").toInteger(), 2);
                // 5 / 562 = 0.0089, shown as 0.9 %.
                QCOMPARE(types[3].toObject().value("label").toString(),
                         QStringLiteral("5.00 Bytes   \u00BB   gz \u00B7 1 file \u00B7 0.9 %"));
                QVERIFY(types[2].toObject().value("label").toString().contains(QStringLiteral("(no extension)")));
                // The first run's rows are kept, and every run, that one included, must print the
                // same bytes.
                if (first.isEmpty())
                    first = QJsonDocument(types).toJson();
                QCOMPARE(QJsonDocument(types).toJson(), first);
            }
        }
    }

    // No thread can be started besides the report's own: the same numbers, one line on stderr
    // and success; fewer threads than asked for: not a word.
    void threadsRefused_data()
    {
        QTest::addColumn<int>("processes");
        QTest::addColumn<QByteArray>("err");
        // A limit of 1 leaves no thread to start beyond the report's own, and stderr gets exactly
        // this line.
        QTest::newRow("none") << 1 << QByteArray("dirweight-report: no other thread could be started; measured on one\n");
        // 32 lets some threads start, fewer than the eight asked for, and stderr stays empty.
        QTest::newRow("some") << 32 << QByteArray();
    }

    void threadsRefused()
    {
        QFETCH(int, processes);
        QFETCH(QByteArray, err);
        // The limit counts every thread of the user, and only root's child runs as a user of its own.
        if (geteuid() != 0 && processes > 1)
            QSKIP("this user's other threads count against the limit");
        Tree t;
        for (int i = 0; i < 40; ++i)
            t.file("A/s" + QByteArray::number(i % 7) + "/d" + QByteArray::number(i) + "/f.txt", 1000 + i);
        // Everything in the tree becomes readable by all, with folders searchable, so nobody can
        // walk it.
        QCOMPARE(system(("chmod -R a+rX '" + QByteArray::fromStdString(t.root()) + "'").constData()), 0);
        const ReachableCopy copy(QStringLiteral(DIRWEIGHT_REPORT));
        if (const QString why = whyNotAsNobody(copy, t.root()); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString folder = QString::fromStdString(t.path("A"));
        // The baseline also runs as nobody, on one thread and with no limit, so only the limit
        // differs between the two runs.
        const Run one = reportAsNobody(copy, {QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("--json"), folder});
        // Eight threads asked for under the limit; the run must still succeed and give the
        // baseline's JSON.
        const Run refused = reportAsNobody(copy, {QStringLiteral("--jobs"), QStringLiteral("8"), QStringLiteral("--json"), folder},
                                           static_cast<rlim_t>(processes));
        QCOMPARE(refused.exitCode, 0);
        QCOMPARE(refused.out, one.out);
        QCOMPARE(refused.err, err);
    }

    // On one CPU the report gives what --jobs 1 gives and ends, with the default threads (which
    // follow the CPUs the process may run on) and with several asked for, which take turns there.
    void onOneCpu_data()
    {
        QTest::addColumn<QStringList>("jobs");
        QTest::newRow("default threads") << QStringList();
        QTest::newRow("4 threads") << QStringList{QStringLiteral("--jobs"), QStringLiteral("4")};
    }

    void onOneCpu()
    {
        QFETCH(QStringList, jobs);
        Tree t;
        for (int i = 0; i < 40; ++i)
            t.file("A/s" + QByteArray::number(i % 7) + "/d" + QByteArray::number(i) + "/f.txt", 1000 + i);
        const QString folder = QString::fromStdString(t.path("A"));
        // The baseline runs unpinned; the pinned run must exit 0 and match it byte for byte.
        const Run one = report({QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("--json"), folder});
        const Run pinned = reportOnOneCpu(jobs + QStringList{QStringLiteral("--json"), folder});
        QCOMPARE(pinned.exitCode, 0);
        QCOMPARE(pinned.out, one.out);
    }

    void relativeFolderBecomesAbsolute()
    {
        Tree t;
        t.file("A/f", 1);
        QProcess p;
        p.setWorkingDirectory(QString::fromStdString(t.root()));
        // Run from the tree's root with the relative name A; the first line of the text must be
        // A's absolute path.
        p.start(QStringLiteral(DIRWEIGHT_REPORT), {QStringLiteral("A")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.readAllStandardOutput().split('\n').first(), QByteArray::fromStdString(t.path("A")));
    }

    // Run in a folder that was removed since: a relative FOLDER names nothing and is refused, never
    // taken for "/"; an absolute one is measured as always.
    void removedCurrentFolder_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("dot") << "." << 2;
        QTest::newRow("a relative name") << "sub" << 2;
        // (absolute) is a marker that the test replaces with kept's absolute path.
        QTest::newRow("an absolute path") << "(absolute)" << 0;
    }

    void removedCurrentFolder()
    {
        QFETCH(QString, argument);
        QFETCH(int, exitCode);
        Tree t;
        t.folder("gone");
        t.file("kept/f", 3);
        const QString given = argument == QStringLiteral("(absolute)") ? QString::fromStdString(t.path("kept")) : argument;
        QProcess p;
        // The shell enters gone, removes it and replaces itself with the report, which so starts
        // in a folder that no longer exists. $0 is the report, $1 the folder to remove, $2 the
        // argument.
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && rmdir \"$1\" && exec \"$0\" --json \"$2\""),
                                       QStringLiteral(DIRWEIGHT_REPORT), QString::fromStdString(t.path("gone")), given});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // 2 for a relative name, with only the message on stderr; 0 for the absolute path, whose
        // total is the 3 bytes of kept/f.
        QCOMPARE(p.exitCode(), exitCode);
        const QByteArray out = p.readAllStandardOutput();
        if (exitCode == 0) {
            QCOMPARE(QJsonDocument::fromJson(out).object().value("total").toInteger(), 3);
        } else {
            QCOMPARE(p.readAllStandardError(), QByteArray("dirweight-report: the current folder no longer exists\n"));
            QVERIFY(out.isEmpty());
        }
    }

    void folderIsCleanedAsText_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("dot") << ".";
        QTest::newRow("trailing slashes") << "B//";
        QTest::newRow("doubled slash and dot") << ".//./B/.";
        QTest::newRow("up and down again") << "B/../B";
        // The link leads to elsewhere/deep, whose parent is elsewhere; cleaning the text drops
        // link and .. together and gives B.
        QTest::newRow("up from a link, by the text") << "B/link/..";
    }

    void folderIsCleanedAsText()
    {
        QFETCH(QString, argument);
        Tree t;
        t.file("A/B/f", 1);
        t.folder("elsewhere/deep");
        t.symlink("A/B/link", "../../elsewhere/deep");
        QProcess p;
        // "." runs from inside A/B and every other argument from A, so each one names A/B.
        p.setWorkingDirectory(QString::fromStdString(argument == "." ? t.path("A/B") : t.path("A")));
        p.start(QStringLiteral(DIRWEIGHT_REPORT), {QStringLiteral("--json"), argument});
        QVERIFY(p.waitForFinished(60000));
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        // Both the path and the first title line must be A/B exactly, with no dot and no doubled
        // or trailing slash.
        QCOMPARE(o.value("path").toString(), QString::fromStdString(t.path("A/B")));
        QCOMPARE(o.value("title").toArray().at(0).toString(), QString::fromStdString(t.path("A/B")));
    }

    // As ls shows names on a terminal: nothing in a name reaches the terminal as a command or
    // breaks its line, in a pipe too.
    void textEscapesNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("shown");
        // Each row is a folder name and how the text shows it. Control bytes and bytes outside
        // valid UTF-8 become \x and two lower-case hex digits.
        QTest::newRow("window title sequence") << QByteArray("\x1B]0;owned\x07") << QByteArray("\\x1b]0;owned\\x07");
        QTest::newRow("newline") << QByteArray("two\nlines") << QByteArray("two\\x0alines");
        // U+009B is valid UTF-8 but a control character, and it is escaped byte by byte.
        QTest::newRow("C1 control sequence introducer") << QByteArray("\xC2\x9B" "2J") << QByteArray("\\xc2\\x9b2J");
        QTest::newRow("DEL") << QByteArray("rub\x7F") << QByteArray("rub\\x7f");
        QTest::newRow("byte that is not UTF-8") << QByteArray("\xFFname") << QByteArray("\\xffname");
        // C0 AF is not valid UTF-8, so both bytes are escaped.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QByteArray("\\xc0\\xaf");
        // A backslash is doubled, so a \x in the output can only come from an escape.
        QTest::newRow("backslash") << QByteArray("back\\slash") << QByteArray("back\\\\slash");
        // Valid, printable UTF-8 passes unchanged.
        QTest::newRow("UTF-8 text stays") << QByteArray("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC") << QByteArray("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
    }

    void textEscapesNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, shown);
        Tree t;
        t.file("A/" + name + "/f", 5);
        const Run run = report({QString::fromStdString(t.path("A"))});
        QCOMPARE(run.exitCode, 0);
        // \xC2\xBB is the » of every bar line, in UTF-8.
        QCOMPARE(run.out, QByteArray::fromStdString(t.path("A")) + "\nFilter: All files\nTotal Size: 5.00 Bytes\n"
                              + "5.00 Bytes   \xC2\xBB   " + shown + "\n");
    }

    void errorMessageEscapesTheName()
    {
        const Run run = report({QStringLiteral("/no/such/\x1B]0;owned\x07")});
        QCOMPARE(run.exitCode, 2);
        // The name in the message is escaped as names in the report are, so no raw escape byte
        // reaches stderr.
        QVERIFY(run.err.contains("/no/such/\\x1b]0;owned\\x07 is not a folder"));
        QVERIFY(!run.err.contains('\x1B'));
    }

    // Output that never arrived is a failure, whatever the output was.
    void writeFailuresAreReported_data()
    {
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        const QByteArray full("dirweight-report: cannot write the output: No space left on device\n");
        const QByteArray closed("dirweight-report: standard output is closed\n");
        // /dev/full refuses every write with ENOSPC, whose text the message carries; --help output
        // fails the same way.
        QTest::newRow("text to a full disk") << ">/dev/full" << QStringList{} << full;
        QTest::newRow("JSON to a full disk") << ">/dev/full" << QStringList{"--json"} << full;
        QTest::newRow("help to a full disk") << ">/dev/full" << QStringList{"--help"} << full;
        // >&- closes standard output before the report starts, and the report has a message of its
        // own for that.
        QTest::newRow("closed output") << ">&-" << QStringList{} << closed;
        QTest::newRow("help to a closed output") << ">&-" << QStringList{"--help"} << closed;
    }

    void writeFailuresAreReported()
    {
        QFETCH(QString, redirect);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        Tree t;
        t.file("A/sub/f", 5);
        QProcess p;
        // sh applies the redirect to exec, so the report itself starts with standard output on
        // /dev/full or closed; $0 is the report, and $@ holds the arguments and folder.
        p.start(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" ") + redirect,
                                                   QStringLiteral(DIRWEIGHT_REPORT)}
                                          + arguments + QStringList{QString::fromStdString(t.path("A"))});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // Exit 1, with the message as the whole of stderr.
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardError(), err);
    }

    void jsonCarriesTheBytesOfPathsThatAreNotUtf8()
    {
        Tree t;
        // FF FE is not valid UTF-8. That folder holds 5 bytes and plain only 1, so it becomes the
        // first bar.
        t.file("A/\xFF\xFE/f", 5);
        t.file("A/plain/g", 1);
        const Run run = report({QStringLiteral("--json"), QString::fromStdString(t.path("A"))});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject o = QJsonDocument::fromJson(run.out).object();
        // The folder given is valid UTF-8, so the top level has no hex twin.
        QVERIFY(!o.contains("pathHex"));
        const QJsonArray bars = o.value("bars").toArray();
        // dataHex holds the whole path in hex, and decoding it gives back the folder's exact
        // bytes.
        QCOMPARE(QByteArray::fromHex(bars[0].toObject().value("dataHex").toString().toLatin1()),
                 QByteArray::fromStdString(t.path("A/\xFF\xFE")));
        // A path that is valid UTF-8 carries no dataHex.
        QVERIFY(!bars[1].toObject().contains("dataHex"));

        QProcess p;
        p.setWorkingDirectory(QString::fromStdString(t.path("A")));
        // printf's octal \377\376 makes the bytes FF FE. Run from A, the folder given is itself
        // not UTF-8, so now the top level carries pathHex.
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --json \"$(printf '\\377\\376')\""),
                                       QStringLiteral(DIRWEIGHT_REPORT)});
        QVERIFY(p.waitForFinished(60000));
        const QJsonObject top = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(QByteArray::fromHex(top.value("pathHex").toString().toLatin1()), QByteArray::fromStdString(t.path("A/\xFF\xFE")));
    }

    // Sizes past 2^53 lose their last digits in a double; the JSON numbers must not.
    void jsonNumbersAreExact()
    {
        if (geteuid() != 0)
            QSKIP("a tmpfs for files this large needs root");
        Tree t;
        t.folder("T");
        QProcess p;
        // unshare gives the shell a mount namespace of its own, so the tmpfs on T is seen only
        // there. truncate makes sparse files: one of 2^53 + 1 = 9007199254740993, which a double
        // turns into 9007199254740992, and two of 2^63 - 1, the largest int64.
        p.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                            QStringLiteral("sh"), QStringLiteral("-c"),
                                            QStringLiteral("mount -t tmpfs none \"$1\" && mkdir \"$1/A\" \"$1/A/sub\" \"$1/A/exact\" && "
                                                           "truncate -s 9007199254740993 \"$1/A/exact/f\" && "
                                                           "truncate -s 9223372036854775807 \"$1/A/g\" \"$1/A/sub/h\" && "
                                                           "exec \"$0\" --json \"$1/A\""),
                                            QStringLiteral(DIRWEIGHT_REPORT), QString::fromStdString(t.path("T"))});
        QVERIFY(p.waitForFinished(60000));
        // A mount, mkdir or truncate that fails ends the shell nonzero before the report runs; any
        // nonzero status, the report's included, skips.
        if (p.exitCode() != 0)
            QSKIP("no private tmpfs here");
        const QByteArray out = p.readAllStandardOutput();
        // Two files of 2^63 - 1 plus a third cannot sum within int64, so the total must stay at
        // the largest value rather than wrap.
        QVERIFY(out.contains("\"total\": 9223372036854775807,\n"));
        QVERIFY(out.contains("\"value\": 9223372036854775807\n"));
        QVERIFY(out.contains("\"value\": 9007199254740993\n"));
        // A wrapped sum would show up as a negative number, and none may appear.
        QVERIFY(!out.contains(": -"));
    }

    // What cannot be read counts 0; the whole report is printed, stderr names each place as du
    // does, and the exit status says that something could not be read.
    void unreadablePartsAreReported_data()
    {
        QTest::addColumn<QByteArray>("mode"); // of A/S/x
        QTest::addColumn<QByteArray>("place");
        // With mode 000 the folder cannot be opened, so the folder itself is named.
        QTest::newRow("folder without any right") << QByteArray("000") << QByteArray("A/S/x");
        // With 644 its names can be read but f.bin cannot be looked at, so the file is named.
        QTest::newRow("folder readable but not searchable") << QByteArray("644") << QByteArray("A/S/x/f.bin");
    }

    void unreadablePartsAreReported()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QByteArray, place);
        Tree t;
        t.file("A/S/x/f.bin", 50);
        t.file("A/S/y.bin", 5);
        t.file("A/T/z.bin", 7);
        const std::string x = t.path("A/S/x");
        // Root is made 0755 so that nobody can reach A.
        QCOMPARE(chmod(t.root().c_str(), 0755), 0);
        // The mode text is parsed as octal, so "644" gives 0644.
        QCOMPARE(chmod(x.c_str(), static_cast<mode_t>(mode.toInt(nullptr, 8))), 0);
        const ReachableCopy copy(QStringLiteral(DIRWEIGHT_REPORT));
        if (const QString why = whyNotAsNobody(copy, t.root()); !why.isEmpty())
            QSKIP(qPrintable(why));
        const Run text = reportAsNobody(copy, {QString::fromStdString(t.path("A"))});
        const Run json = reportAsNobody(copy, {QStringLiteral("--json"), QString::fromStdString(t.path("A"))});
        // Rights are given back before any check can end the test early.
        chmod(x.c_str(), 0755);
        QCOMPARE(text.exitCode, 1);
        // 5 + 7 = 12: y.bin and z.bin count and the 50 bytes of f.bin do not, and the rest of the
        // report is still printed.
        QVERIFY(text.out.contains("Total Size: 12.00 Bytes\n"));
        QCOMPARE(text.err, "dirweight-report: cannot read '" + QByteArray::fromStdString(t.path(place))
                               + "': Permission denied\n");
        QCOMPARE(json.exitCode, 1);
        const QJsonObject o = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(o.value("total").toInteger(), 12);
        QCOMPARE(o.value("unreadable").toInteger(), 1);
        QCOMPARE(o.value("unreadablePaths").toArray().at(0).toObject().value("path").toString(),
                 QString::fromStdString(t.path(place)));
        // Only the bar of S, which holds x, counts an unreadable place; the bar of T counts none.
        for (const QJsonValue bar : o.value("bars").toArray()) {
            const bool s = bar.toObject().value("data").toString().endsWith(QStringLiteral("/S"));
            QCOMPARE(bar.toObject().value("unreadable").toInteger(), s ? 1 : 0);
        }
    }

    // Ctrl+C while the report walks: it prints what a cancelled scan shows and exits with 130.
    void interruptCancelsTheWalk()
    {
        Tree t;
        // Progress lines for so many subfolders fill the terminal's buffer: the report then waits
        // mid-walk for them to be read, and the test reads them only after the interrupt.
        for (int i = 0; i < 2000; ++i)
            t.folder("A/" + QByteArray(150, 'x') + QByteArray::number(i));
        const std::string folder = t.path("A");
        int terminal = -1;
        int terminalSide = -1;
        int out[2];
        // The pseudo-terminal's other side becomes the report's stderr, where the progress lines
        // go; standard output is a plain pipe.
        QCOMPARE(openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr), 0);
        QCOMPARE(pipe(out), 0);
        const pid_t child = startReport(folder, out[1], terminalSide, SIG_DFL);
        // The parent drops its copies of the child's ends, so the reads below end when the child's
        // side closes.
        close(out[1]);
        close(terminalSide);
        // The first progress line: the walk has begun, and Ctrl+C is taken as a cancel.
        char buffer[4096];
        // Blocks until the first progress line arrives.
        QVERIFY(read(terminal, buffer, sizeof buffer) > 0);
        QCOMPARE(kill(child, SIGINT), 0);
        // Drains the terminal until read returns 0 or fails, which happens once no process holds
        // its other side. Only after this draining can the report finish writing and exit.
        while (read(terminal, buffer, sizeof buffer) > 0) {
        }
        QByteArray printed;
        // Everything the report printed on standard output, read to its end.
        for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
            printed.append(buffer, got);
        close(terminal);
        close(out[0]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        // 130 = 128 + 2, SIGINT's number, the status a shell gives a command ended by Ctrl+C.
        QCOMPARE(WEXITSTATUS(status), 130);
        QVERIFY2(printed.endsWith("\nCancelled\n"), printed.constData());
    }

    // A reader that went before the output was written ends the report by SIGPIPE, as it ends du,
    // unless the signal is ignored: then the report says it cannot write and fails.
    void readerGoneEarly_data()
    {
        QTest::addColumn<bool>("ignored");
        QTest::newRow("SIGPIPE as it comes") << false;
        QTest::newRow("SIGPIPE ignored") << true;
    }

    void readerGoneEarly()
    {
        QFETCH(bool, ignored);
        Tree t;
        t.file("A/sub/f", 5);
        int out[2];
        int err[2];
        QCOMPARE(pipe(out), 0);
        QCOMPARE(pipe(err), 0);
        // The read end is closed before the report starts, so its first write to standard output
        // finds no reader.
        close(out[0]);
        const pid_t child = startReport(t.path("A"), out[1], err[1], ignored ? SIG_IGN : SIG_DFL);
        close(out[1]);
        close(err[1]);
        QByteArray said;
        char buffer[4096];
        // stderr is read until every write end is closed, which happens when the child exits.
        for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, got);
        close(err[0]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        if (ignored) {
            QVERIFY(WIFEXITED(status));
            // With SIGPIPE ignored, the write fails with EPIPE instead, and the report says so and
            // exits 1.
            QCOMPARE(WEXITSTATUS(status), 1);
            QCOMPARE(said, QByteArray("dirweight-report: cannot write the output: Broken pipe\n"));
        } else {
            // Left at default, SIGPIPE kills the report before it can print anything.
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), SIGPIPE);
            QCOMPARE(said, QByteArray());
        }
    }

    // A filter's name and patterns that are not UTF-8 keep their bytes: a hex twin in the JSON,
    // escapes in the text's title. The shell hands the report arguments that are not text.
    void filterBytesAreKept_data()
    {
        QTest::addColumn<QString>("choice"); // shell words
        QTest::addColumn<QString>("filterHex");
        QTest::addColumn<QString>("patternsHex");
        QTest::addColumn<QByteArray>("titleLine");
        // printf '\377*' gives the bytes FF 2A: hex ff2a for both the filter and its patterns, and
        // \xff in the title.
        QTest::newRow("patterns") << "--patterns \"$(printf '\\377*')\"" << "ff2a" << "ff2a" << QByteArray("Filter: \\xff*");
        // The saved filter's name is Bin followed by FF (42 69 6e ff), and its patterns are *.b
        // followed by FF (2a 2e 62 ff).
        QTest::newRow("saved filter") << "--filter \"$(printf 'Bin\\377')\"" << "42696eff" << "2a2e62ff"
                                      << QByteArray("Filter: Bin\\xff");
        // Plain text needs no hex twin, so neither key is written.
        QTest::newRow("text") << "--patterns '*.b'" << "" << "" << QByteArray("Filter: *.b");
    }

    void filterBytesAreKept()
    {
        QFETCH(QString, choice);
        QFETCH(QString, filterHex);
        QFETCH(QString, patternsHex);
        QFETCH(QByteArray, titleLine);
        Tree t;
        t.file("A/sub/x.b", 5);
        QTemporaryDir config;
        // One saved filter whose name and patterns both end in the byte FF.
        saveFilters(config, "Bin\xff=*.b\xff\r\n");
        auto run = [&](const QString &format) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
            p.setProcessEnvironment(env);
            // choice is expanded by the shell, so the printf substitutions reach the report as raw
            // argument bytes; $0 is the report and $1 the folder.
            p.start(QStringLiteral("sh"), {QStringLiteral("-c"), "exec \"$0\" " + format + " " + choice + " \"$1\"",
                                           QStringLiteral(DIRWEIGHT_REPORT), QString::fromStdString(t.path("A"))});
            p.waitForFinished(60000);
            return p.readAllStandardOutput();
        };
        const QJsonObject o = QJsonDocument::fromJson(run(QStringLiteral("--json"))).object();
        QCOMPARE(o.value("filterHex").toString(), filterHex);
        QCOMPARE(o.value("patternsHex").toString(), patternsHex);
        // patternsHex is present exactly when it is expected.
        QCOMPARE(o.contains("patternsHex"), !patternsHex.isEmpty());
        // The text's second line is its title.
        QCOMPARE(run(QString()).split('\n').value(1), titleLine);
    }

    // A --filter that chooses nothing is bad input, and the message names every saved filter
    // that can be chosen, with its bytes escaped.
    void unknownFilterNamesTheSavedOnes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("err");
        // The length 35 keeps the NUL in A\0B, where a C string would stop. NoName has no = and
        // the line =*.x has no name, so neither is listed among the filters; A\0B and Docs are.
        const QByteArray saved("NoName\r\n=*.x\r\nA\0B=*.a\r\nDocs=*.txt\r\n", 35);
        // An empty name gets a message of its own but the same list, with the NUL shown as \x00.
        QTest::newRow("empty name") << saved << "" << QByteArray("dirweight-report: --filter needs a name; the saved filters are: A\\x00B, Docs\n");
        QTest::newRow("a name no filter has") << saved << "Music"
                                              << QByteArray("dirweight-report: no saved filter is named \"Music\"; the saved "
                                                            "filters are: A\\x00B, Docs\n");
        // An empty filter file lists (none).
        QTest::newRow("no filters") << QByteArray() << "Music"
                                    << QByteArray("dirweight-report: no saved filter is named \"Music\"; the saved filters are: (none)\n");
    }

    void unknownFilterNamesTheSavedOnes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QFETCH(QByteArray, err);
        Tree t;
        t.file("A/f.x", 5);
        QTemporaryDir config;
        saveFilters(config, file);
        const Run run = report({QStringLiteral("--filter"), name, QString::fromStdString(t.path("A"))}, config.path());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, err);
        // Refused before anything is measured, so nothing at all appears on standard output.
        QVERIFY(run.out.isEmpty());
    }

    void exportToStandardOutput()
    {
        Tree t;
        t.file("A/f.x", 5);
        // -o - sends the export to standard output, and nothing goes to stderr.
        const Run run = report({QStringLiteral("-o"), QStringLiteral("-"), QString::fromStdString(t.root())});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.err.isEmpty());
        const QJsonArray document = QJsonDocument::fromJson(run.out).array();
        // Four elements: the numbers 1 and 2, an object naming the program and its version, then
        // the tree.
        QCOMPARE(document.size(), 4);
        QCOMPARE(document[0].toInt(), 1);
        QCOMPARE(document[1].toInt(), 2);
        QCOMPARE(document[2].toObject()[QStringLiteral("progname")].toString(), QStringLiteral("dirweight-report"));
        QCOMPARE(document[2].toObject()[QStringLiteral("progver")].toString(), QStringLiteral(DIRWEIGHT_VERSION));
        // A folder is an array: its own object first, then one entry per child, a file as an
        // object and a subfolder as an array.
        const QJsonArray root = document[3].toArray();
        // The top folder is named by its full path, and everything under it by its own name.
        QCOMPARE(root[0].toObject()[QStringLiteral("name")].toString(), QString::fromStdString(t.root()));
        const QJsonArray a = root[1].toArray();
        QCOMPARE(a[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("A"));
        QCOMPARE(a[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("f.x"));
        // asize is the file's size in bytes.
        QCOMPARE(a[1].toObject()[QStringLiteral("asize")].toInt(), 5);
    }

    void exportLeavesTheFileWhenTheFolderIsNone_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("missing") << QStringLiteral("no/such/folder");
        QTest::newRow("a file") << QStringLiteral("A/f.x");
    }

    void exportLeavesTheFileWhenTheFolderIsNone()
    {
        QFETCH(QString, folder);
        Tree t;
        t.file("A/f.x", 5);
        const QString saved = QString::fromStdString(t.path("saved.json"));
        QFile before(saved);
        QVERIFY(before.open(QIODevice::WriteOnly));
        // 21 is the length of the text, so the whole of it is on disk.
        QCOMPARE(before.write("an export made before"), 21);
        before.close();
        const Run run = report({QStringLiteral("-o"), saved, QString::fromStdString(t.path(folder.toUtf8()))});
        // A missing folder and a file are refused alike with exit 2, and the earlier file stays
        // byte for byte.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains("is not a folder"));
        QFile after(saved);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("an export made before"));
    }

    // Ctrl+C or SIGTERM with an export under way leaves the file it would replace as it was, and
    // nothing beside it. The report is stopped, looked at and sent the signal while stopped, so
    // that it takes the signal before it goes on; a run that ends between two looks, or that was
    // stopped with the file about to take its place, proves nothing and is run again.
    void signalKeepsTheOldExport_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void signalKeepsTheOldExport()
    {
        QFETCH(int, signal);
        Tree t;
        // 20000 files with long names in 20 folders, sizes i % 7, so the walk and the export last
        // long enough to be caught.
        for (int i = 0; i < 20000; ++i)
            t.file("A/" + QByteArray::number(i % 20) + "/" + QByteArray(100, 'x') + QByteArray::number(i), i % 7);
        t.folder("out");
        const QString out = QString::fromStdString(t.path("out"));
        const QString saved = out + QStringLiteral("/saved.json");
        const QByteArray before = "an export made before\n";
        // The folder's entries joined by '/', then ':' and saved.json's contents when it can be
        // opened. Any file left beside it, or any change to it, changes this text.
        const auto folderNow = [&] {
            const QByteArray seen =
                QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join('/').toUtf8();
            QFile file(saved);
            return file.open(QIODevice::ReadOnly) ? seen + ":" + file.readAll() : seen;
        };
        const QByteArray untouched = "saved.json:" + before;
        // The path as bytes, for execl.
        const QByteArray savedName = QFile::encodeName(saved);
        const std::string folder = t.path("A");
        for (int attempt = 0; attempt < 10; ++attempt) {
            QFile file(saved);
            // Each attempt starts from the old export alone.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
            file.close();
            const pid_t child = fork();
            if (child == 0) {
                // The report's output goes to /dev/null rather than the test's own.
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
                execl(DIRWEIGHT_REPORT, DIRWEIGHT_REPORT, "-o", savedName.constData(), folder.c_str(), static_cast<char *>(nullptr));
                _exit(127);
            }
            QVERIFY(child > 0);
            bool signalled = false;
            int status = 0;
            for (;;) {
                // SIGSTOP halts the report. waitpid with WUNTRACED reports the stop, or the exit
                // if the report ended first, which ends this attempt's watching.
                kill(child, SIGSTOP);
                QCOMPARE(waitpid(child, &status, WUNTRACED), child);
                if (!WIFSTOPPED(status))
                    break;
                // Any change to the folder means the export is under way, and the signal is then
                // sent while the report is stopped.
                signalled = folderNow() != untouched;
                if (signalled)
                    kill(child, signal);
                kill(child, SIGCONT);
                if (signalled) {
                    QCOMPARE(waitpid(child, &status, 0), child);
                    break;
                }
                // 2 ms between looks while nothing has changed.
                usleep(2000);
            }
            const QByteArray after = folderNow();
            // Stopped before the export was under way, or once it was whole and in its place.
            if (!signalled || (after != untouched && after.startsWith("saved.json:[1,2,") && after.endsWith("]\n")))
                continue;
            // Otherwise the folder must be as it was: only saved.json, holding the old text.
            QCOMPARE(after, untouched);
            if (signal == SIGINT) {
                QVERIFY(WIFEXITED(status));
                // Ctrl+C ends the report with 130, while SIGTERM must kill it by the signal
                // itself.
                QCOMPARE(WEXITSTATUS(status), 130);
            } else {
                QVERIFY(WIFSIGNALED(status));
                QCOMPARE(WTERMSIG(status), signal);
            }
            return;
        }
        // If the export was never caught under way in ten attempts, the test fails.
        QFAIL("the export was never stopped under way");
    }

    // What is no regular file is written directly, as it comes: a pipe, by its name too.
    void exportToWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("command");
        // The export goes to /dev/stdout, which is the pipe to cat, and cat writes it into the out
        // file.
        QTest::newRow("/dev/stdout on a pipe") << QStringLiteral("\"$0\" -o /dev/stdout \"$1\" | cat > \"$2\"");
        // The report writes into a named pipe in the background while cat reads it. timeout ends
        // cat after 60 seconds, and wait $! makes the report's status the shell's.
        QTest::newRow("a named pipe")
            << QStringLiteral("mkfifo \"$2.fifo\" && { \"$0\" -o \"$2.fifo\" \"$1\" & timeout 60 cat \"$2.fifo\" > \"$2\"; wait $!; }");
    }

    void exportToWhatIsNoFile()
    {
        QFETCH(QString, command);
        Tree t;
        t.file("A/f.x", 5);
        const QString out = QString::fromStdString(t.path("out.json"));
        QProcess p;
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command, QStringLiteral(DIRWEIGHT_REPORT),
                                       QString::fromStdString(t.path("A")), out});
        // 90 seconds leave room beyond cat's 60.
        QVERIFY(p.waitForFinished(90000));
        QCOMPARE(p.exitCode(), 0);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Element 3 is the tree, and its entry 1 is A's only file.
        const QJsonArray root = QJsonDocument::fromJson(file.readAll()).array()[3].toArray();
        QCOMPARE(root[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("f.x"));
        QCOMPARE(root[1].toObject()[QStringLiteral("asize")].toInt(), 5);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");
        // --help and --version print on standard output and exit 0; every other row is refused.
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: dirweight-report" << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "dirweight-report (Dirweight) " DIRWEIGHT_VERSION "\n" << "";
        // Exit 2 for bad input, as for a missing folder, a file, an empty or missing FOLDER, an
        // unknown option or two filters at once.
        QTest::newRow("missing folder") << QStringList{"/no/such/folder"} << 2 << "" << "/no/such/folder";
        QTest::newRow("a file") << QStringList{"/etc/hostname"} << 2 << "" << "not a folder";
        QTest::newRow("empty folder") << QStringList{""} << 2 << "" << "Usage:";
        QTest::newRow("unknown option") << QStringList{"--size", "/"} << 2 << "" << "Usage:";
        QTest::newRow("no folder") << QStringList{"--json"} << 2 << "" << "Usage:";
        QTest::newRow("both filters") << QStringList{"--filter", "a", "--patterns", "*", "/"} << 2 << "" << "Usage:";
        // 0 is refused as a number of threads.
        QTest::newRow("no threads") << QStringList{"--jobs", "0", "/"} << 2 << "" << "--jobs needs a whole number";
        QTest::newRow("threads not a number") << QStringList{"--jobs", "2x", "/"} << 2 << "" << "not \"2x\"";
        // An option that takes a value stands last, with nothing after it.
        QTest::newRow("threads missing") << QStringList{"/", "--jobs"} << 2 << "" << "--jobs needs a value";
        QTest::newRow("no files to list") << QStringList{"--largest", "0", "/"} << 2 << "" << "--largest needs a whole number";
        QTest::newRow("too many files to list") << QStringList{"--largest", "1000001", "/"} << 2 << "" << "not \"1000001\"";
        QTest::newRow("no types to list") << QStringList{"--types", "0", "/"} << 2 << "" << "--types needs a whole number";
        QTest::newRow("types not a number") << QStringList{"--types", "x", "/"} << 2 << "" << "--types needs a whole number";
        // A leading + is refused, though the rest is a number.
        QTest::newRow("types with a sign") << QStringList{"--types", "+5", "/"} << 2 << "" << "--types needs a whole number";
        // --types takes no value here: --largest is read as an option, and the two clash.
        QTest::newRow("types and largest") << QStringList{"--types", "--largest", "3", "/"} << 2 << ""
                                           << "--largest and --types exclude each other";
        QTest::newRow("export of types") << QStringList{"-o", "-", "--types", "/"} << 2 << "" << "--export writes every file";
        QTest::newRow("skip without patterns") << QStringList{"/", "--skip"} << 2 << "" << "--skip needs a value";
        QTest::newRow("empty patterns") << QStringList{"--patterns", "", "/proc/self"} << 2 << "" << "--patterns needs at least one pattern";
        // Blanks and ; alone leave no pattern, and the message quotes the value given.
        QTest::newRow("blank patterns") << QStringList{"--patterns", " ; ", "/proc/self"} << 2 << "" << "not \" ; \"";
        QTest::newRow("empty skip") << QStringList{"--skip", "", "/proc/self"} << 2 << "" << "--skip needs at least one pattern";
        // For an export, ";" alone leaves no skip pattern either.
        QTest::newRow("empty skip for an export") << QStringList{"-o", "-", "--skip", ";", "/proc/self"} << 2 << ""
                                                  << "--skip needs at least one pattern";
        QTest::newRow("unknown filter") << QStringList{"--filter", "Music", "/"} << 2 << "" << "the saved filters are";
        QTest::newRow("export and JSON") << QStringList{"--export", "-", "--json", "/"} << 2 << "" << "--export writes every file";
        QTest::newRow("export of a filter") << QStringList{"-o", "-", "--patterns", "*", "/"} << 2 << "" << "--export writes every file";
        QTest::newRow("export without a file") << QStringList{"/", "--export"} << 2 << "" << "--export needs a value";
        QTest::newRow("two folders") << QStringList{"/", "/tmp"} << 2 << "" << "only one FOLDER";
        // --devices takes neither a filter nor -x.
        QTest::newRow("devices of a filter") << QStringList{"--devices", "--patterns", "*"} << 2 << "" << "--devices lists";
        QTest::newRow("devices on one file system") << QStringList{"--devices", "-x", "/"} << 2 << "" << "--devices lists";
        // Exit 1, not 2: this is a failure to write the export, not bad input.
        QTest::newRow("export to a full disk") << QStringList{"-o", "/dev/full", "/proc/self"} << 1 << ""
                                               << "cannot write '/dev/full': No space left on device";
    }

    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        const Run run = report(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // contains("") is always true, so an empty column checks nothing for that stream.
        QVERIFY(QString::fromUtf8(run.out).contains(stdoutHas));
        QVERIFY(QString::fromUtf8(run.err).contains(stderrHas));
        // Every refusal prints at least one line on stderr.
        if (exitCode != 0)
            QCOMPARE(run.err.count('\n') >= 1, true);
    }
};

// QTEST_APPLESS_MAIN runs the slots without making an application object.
QTEST_APPLESS_MAIN(TestReport)
#include "tst_report.moc"
