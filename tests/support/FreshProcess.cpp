#include "FreshProcess.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {
constexpr char Marker[] = "DIRWEIGHT_FRESH_PROCESS";
}

bool freshprocess::inside()
{
    return qEnvironmentVariableIsSet(Marker);
}

freshprocess::Run freshprocess::currentRow()
{
    QString row = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *tag = QTest::currentDataTag(); tag && *tag)
        row += QLatin1Char(':') + QString::fromUtf8(tag);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(Marker), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Qt Test's watchdog is a thread of its own in every test run; it runs in none that times
    // benchmarks under callgrind, so that mode keeps the fresh copy free of threads until its
    // children are forked. The tests run here time nothing.
    process.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("-callgrindchild"), row});
    Run run;
    if (!process.waitForFinished(-1)) {
        run.output = "the fresh process did not run: " + process.errorString().toUtf8();
        return run;
    }
    run.output = process.readAll();
    run.passed = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.skipped = run.passed && run.output.contains("\nSKIP   :");
    return run;
}
