#include "Tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

Run report(const QStringList &arguments, const QString &configHome = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir emptyConfig;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.isEmpty() ? emptyConfig.path() : configHome);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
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
        QDir().mkpath(config.filePath(QStringLiteral("dirweight")));
        QFile filters(config.filePath(QStringLiteral("dirweight/DirweightFilters.txt")));
        QVERIFY(filters.open(QIODevice::WriteOnly));
        filters.write("Images=*.jpg; *.png\r\nDocs=*.txt\r\n");
        filters.close();

        const Run run = report({QStringLiteral("--json"), QStringLiteral("--filter"), QStringLiteral("IMAGES"),
                                QString::fromStdString(t.path("A"))}, config.path());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject o = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(o.value("path").toString(), QString::fromStdString(t.path("A")));
        QCOMPARE(o.value("filter").toString(), QStringLiteral("Images"));
        QCOMPARE(o.value("patterns").toString(), QStringLiteral("*.jpg; *.png"));
        QCOMPARE(o.value("total").toInteger(), 5001);
        QCOMPARE(o.value("files").toInteger(), 1);
        QCOMPARE(o.value("cancelled").toBool(), false);
        QCOMPARE(o.value("title").toArray().at(1).toString(), QStringLiteral("Filter: Images"));
        const QJsonArray bars = o.value("bars").toArray();
        QCOMPARE(bars.size(), 3);
        QCOMPARE(bars[0].toObject().value("label").toString(), QStringLiteral("4.88 Kb   \u00BB   big"));
        QCOMPARE(bars[0].toObject().value("value").toInteger(), 5000);
        QCOMPARE(bars[0].toObject().value("data").toString(), QString::fromStdString(t.path("A/big")));
        QCOMPARE(bars[1].toObject().value("data").toString(), QString::fromStdString("*" + t.path("A")));
        QCOMPARE(bars[2].toObject().value("value").toInteger(), 0);
    }

    void textWithPatterns()
    {
        Tree t;
        t.file("A/sub/a.txt", 2048);
        t.file("A/sub/b.bin", 999);
        const Run run = report({QStringLiteral("--patterns"), QStringLiteral("*.txt"), QString::fromStdString(t.path("A"))});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out), QString::fromStdString(t.path("A")) + QStringLiteral(
                     "\nFilter: *.txt\nTotal Size: 2.00 Kb\n2.00 Kb   \u00BB   sub\n"));
    }

    void relativeFolderBecomesAbsolute()
    {
        Tree t;
        t.file("A/f", 1);
        QProcess p;
        p.setWorkingDirectory(QString::fromStdString(t.root()));
        p.start(QStringLiteral(DIRWEIGHT_REPORT), {QStringLiteral("A")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.readAllStandardOutput().split('\n').first(), QByteArray::fromStdString(t.path("A")));
    }

    void folderIsCleanedAsText_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("dot") << ".";
        QTest::newRow("trailing slashes") << "B//";
        QTest::newRow("doubled slash and dot") << ".//./B/.";
        QTest::newRow("up and down again") << "B/../B";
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
        p.setWorkingDirectory(QString::fromStdString(argument == "." ? t.path("A/B") : t.path("A")));
        p.start(QStringLiteral(DIRWEIGHT_REPORT), {QStringLiteral("--json"), argument});
        QVERIFY(p.waitForFinished(60000));
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(o.value("path").toString(), QString::fromStdString(t.path("A/B")));
        QCOMPARE(o.value("title").toArray().at(0).toString(), QString::fromStdString(t.path("A/B")));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: dirweight-report" << "";
        QTest::newRow("missing folder") << QStringList{"/no/such/folder"} << 2 << "" << "/no/such/folder";
        QTest::newRow("a file") << QStringList{"/etc/hostname"} << 2 << "" << "not a folder";
        QTest::newRow("empty folder") << QStringList{""} << 2 << "" << "Usage:";
        QTest::newRow("unknown option") << QStringList{"--size", "/"} << 2 << "" << "Usage:";
        QTest::newRow("no folder") << QStringList{"--json"} << 2 << "" << "Usage:";
        QTest::newRow("both filters") << QStringList{"--filter", "a", "--patterns", "*", "/"} << 2 << "" << "Usage:";
        QTest::newRow("unknown filter") << QStringList{"--filter", "Music", "/"} << 2 << "" << "the saved filters are";
    }

    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        const Run run = report(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY(QString::fromUtf8(run.out).contains(stdoutHas));
        QVERIFY(QString::fromUtf8(run.err).contains(stderrHas));
        if (exitCode != 0)
            QCOMPARE(run.err.count('\n') >= 1, true);
    }
};

QTEST_APPLESS_MAIN(TestReport)
#include "tst_report.moc"
