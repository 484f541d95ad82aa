#include <QFile>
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

Run report(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir emptyConfig;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), emptyConfig.path());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DIRWEIGHT_REPORT), arguments);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

const QString ncduExport = QStringLiteral(DIRWEIGHT_TEST_DATA "/ncdu-1.18.json");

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
        QTest::newRow("its folder") << QStringList{} << root << qint64(1010018) << root + "/b";
        QTest::newRow("a folder in it") << QStringList{"b"} << root + "/b" << qint64(1005000)
                                        << "*" + root + "/b";
        QTest::newRow("by its full path") << QStringList{root + "/a/"} << root + "/a" << qint64(5012)
                                          << root + "/a/deep";
        QTest::newRow("doubled slash") << QStringList{root + "//a"} << root + "/a" << qint64(5012) << root + "/a/deep";
        QTest::newRow("dot parts") << QStringList{"./b/../a/."} << root + "/a" << qint64(5012) << root + "/a/deep";
        QTest::newRow("links once") << QStringList{"--links-once"} << root << qint64(1005018) << root + "/b";
        QTest::newRow("filter") << QStringList{"--patterns", "*.txt"} << root << qint64(12) << root + "/a";
        QTest::newRow("skipping") << QStringList{"--skip", "b"} << root << qint64(5018) << root + "/a";
        QTest::newRow("largest") << QStringList{"--largest", "1"} << root << qint64(1010018) << root + "/b/sparse.img";
    }

    void measuresTheScan()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, path);
        QFETCH(qint64, total);
        QFETCH(QString, firstBar);
        for (const bool fromInput : {false, true}) {
            QFile file(ncduExport);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList source = fromInput ? QStringList{"-f", "-"} : QStringList{"--import", ncduExport};
            const Run run = report(QStringList{"--json"} + source + arguments, fromInput ? file.readAll() : QByteArray());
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
        QVERIFY(run.out.contains("0.00 Bytes   \xc2\xbb   skipme (skipped)\n"));
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message"); // after "dirweight-report: " and the file's path
        const QByteArray good = "[1,2,{},[{\"name\":\"/srv\"},[{\"name\":\"sub\"}]]]";
        QTest::newRow("empty") << QByteArray() << QStringList{} << ": line 1, byte 0: the file is empty";
        QTest::newRow("cut short") << good.left(24) << QStringList{}
                                   << ": line 1, byte 24: the file ends in the middle of the scan (cut short?) where "
                                      "',' or ']' should follow";
        QTest::newRow("not JSON") << QByteArray("\x7f" "ELF") << QStringList{}
                                  << ": line 1, byte 0: not JSON of a scan export: byte 0x7f where '[' (an export "
                                     "begins with it) should be";
        QTest::newRow("major version") << QByteArray("[3,0,{},[]]") << QStringList{}
                                       << ": line 1, byte 1: major version 3 of the format; this program reads version 1";
        QTest::newRow("negative size") << QByteArray("[1,2,{},[{\"name\":\"/srv\"},{\"name\":\"f\",\"asize\":-1}]]")
                                       << QStringList{} << ": line 1, byte 45: \"asize\" is a negative size";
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
        QCOMPARE(file.write(text), text.size());
        file.close();
        const Run run = report(QStringList{"--import", file.fileName()} + arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        if (message.startsWith(QLatin1Char(':')))
            QCOMPARE(QString::fromUtf8(run.err), "dirweight-report: " + file.fileName() + message + "\n");
        else
            QCOMPARE(QString::fromUtf8(run.err),
                     "dirweight-report: /srv/other" + message + " " + file.fileName() + "\n");
    }

    void missingFile()
    {
        const Run run = report({QStringLiteral("-f"), QStringLiteral("/no/such/scan.json")});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, QByteArray("dirweight-report: /no/such/scan.json: No such file or directory\n"));
    }
};

QTEST_APPLESS_MAIN(TestReportImport)
#include "tst_reportimport.moc"
