#include "CloseRequest.h"
#include "GradientBars.h"
#include "Tree.h"
#include "VirtualDisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Generous: the program is built with sanitizers and shares the machine with other tests.
constexpr int PatienceMs = 120000;

QProcessEnvironment displayEnvironment(const QString &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// The id of the program's visible main window, or 0 when none is shown.
unsigned long findMainWindow(const QString &display)
{
    QProcess search;
    search.setProcessEnvironment(displayEnvironment(display));
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                              QStringLiteral("^Dirweight \\(v1\\.4\\)$")});
    search.waitForFinished(30000);
    return search.readAllStandardOutput().split('\n').constFirst().toULong();
}

QImage screenshot(const QString &display, unsigned long window)
{
    QProcess grab;
    grab.setProcessEnvironment(displayEnvironment(display));
    grab.start(QStringLiteral("import"), {QStringLiteral("-window"), QString::number(window), QStringLiteral("png:-")});
    grab.waitForFinished(30000);
    return QImage::fromData(grab.readAllStandardOutput(), "PNG");
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void drawsBarsLargestFirstAndLeavesUnchangedFiltersOnClose()
    {
        const VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");

        // Alphabetical order differs from size order, so sorting is what puts the largest first.
        Tree tree;
        tree.file("Scan/Alpha/a.bin", 20'000'000);
        tree.file("Scan/Bravo/b.bin", 5'000'000);
        tree.file("Scan/Charlie/c.bin", 50'000'000);

        // Lines end in LF only: a program that wrote the list back would end them in CR LF.
        QTemporaryDir config;
        QVERIFY(QDir(config.path()).mkpath(QStringLiteral("dirweight")));
        QFile filters(config.filePath(QStringLiteral("dirweight/DirweightFilters.txt")));
        QVERIFY(filters.open(QIODevice::WriteOnly));
        filters.write("Pictures=*.jpg;*.png\nMusic=*.mp3\n");
        filters.close();

        QProcess app;
        QProcessEnvironment env = displayEnvironment(display.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        // Under X the system's D-Bus library keeps an allocation to the end, which LeakSanitizer
        // would turn into exit status 1; the program's own leaks are left to the unit tests.
        QStringList asan = env.value(QStringLiteral("ASAN_OPTIONS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        asan << QStringLiteral("detect_leaks=0");
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan.join(QLatin1Char(':')));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(DIRWEIGHT_APP), {QString::fromStdString(tree.path("Scan"))});
        QVERIFY(app.waitForStarted());

        const QDeadlineTimer deadline(PatienceMs);
        unsigned long window = 0;
        while (!window && !deadline.hasExpired() && app.state() == QProcess::Running) {
            window = findMainWindow(display.name());
            if (!window)
                QTest::qWait(200);
        }
        QVERIFY2(window, "the main window did not appear");

        // The scan is over once the three bars are drawn and the picture stops changing.
        QImage previous;
        QList<int> bars;
        for (;;) {
            const QImage shot = screenshot(display.name(), window);
            bars = GradientBarLengths(shot);
            if ((bars.size() == 3 && shot == previous) || deadline.hasExpired())
                break;
            previous = shot;
            QTest::qWait(250);
        }
        QCOMPARE(bars.size(), 3);
        QVERIFY2(bars[0] > bars[1] && bars[1] > bars[2], "bars are not largest first");
        // Painted widths, frame included, are in proportion to 50, 20 and 5 MB.
        const double full = bars[0] + 2;
        QVERIFY(std::abs(bars[1] + 2 - full * 20 / 50) <= 2);
        QVERIFY(std::abs(bars[2] + 2 - full * 5 / 50) <= 2);

        QVERIFY(SendCloseRequest(display.name(), window));
        QVERIFY2(app.waitForFinished(PatienceMs), "the program did not end after the close request");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY(filters.open(QIODevice::ReadOnly));
        QCOMPARE(filters.readAll(), QByteArray("Pictures=*.jpg;*.png\nMusic=*.mp3\n"));
    }
};

QTEST_GUILESS_MAIN(TestWindow)
#include "tst_e2e_window.moc"
