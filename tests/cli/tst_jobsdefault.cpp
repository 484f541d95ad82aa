#include "engine/walk/ThreadCount.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Text with every run of blanks and line breaks made one blank, so that wrapped lines compare.
QString flowed(const QByteArray &text)
{
    return QString::fromUtf8(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

} // namespace

// The default number of threads is said in one place; both programs' help prints it, and the
// README and the manual pages must say the same.
class TestJobsDefault : public QObject {
    Q_OBJECT

private slots:
    void everyTextSaysTheSame_data()
    {
        QTest::addColumn<QString>("program"); // run with --help; empty: read source instead
        QTest::addColumn<QString>("source");
        QTest::newRow("dirweight --help") << QStringLiteral(DIRWEIGHT_APP) << QString();
        QTest::newRow("dirweight-report --help") << QStringLiteral(DIRWEIGHT_REPORT) << QString();
        QTest::newRow("README") << QString() << QStringLiteral(DIRWEIGHT_SOURCE "/README.md");
        QTest::newRow("dirweight(1)") << QString() << QStringLiteral(DIRWEIGHT_SOURCE "/app/dirweight.1.in");
        QTest::newRow("dirweight-report(1)") << QString() << QStringLiteral(DIRWEIGHT_SOURCE "/cli/dirweight-report.1.in");
    }

    void everyTextSaysTheSame()
    {
        QFETCH(QString, program);
        QFETCH(QString, source);
        QByteArray text;
        if (!program.isEmpty()) {
            QProcess p;
            p.start(program, {QStringLiteral("--help")});
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 0);
            text = p.readAllStandardOutput();
        } else {
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadOnly));
            text = file.readAll();
        }
        const QString said = QString::fromStdString(defaultThreadCountText());
        QVERIFY2(flowed(text).contains(said), qPrintable(QStringLiteral("does not say: ") + said));
    }
};

QTEST_APPLESS_MAIN(TestJobsDefault)
#include "tst_jobsdefault.moc"
