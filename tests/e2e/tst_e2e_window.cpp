#include "CloseRequest.h"
#include "DisplayWatch.h"
#include "GradientBars.h"
#include "LeakCheck.h"
#include "Patience.h"
#include "Tree.h"
#include "VirtualDisplay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

QProcessEnvironment displayEnvironment(const QString &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// Scan holds Alpha, Bravo and Charlie of 20, 5 and 50 MB: alphabetical order differs from size
// order, so sorting is what puts the largest first.
void makeScanTree(const Tree &tree)
{
    tree.file("Scan/Alpha/a.bin", 20'000'000);
    tree.file("Scan/Bravo/b.bin", 5'000'000);
    tree.file("Scan/Charlie/c.bin", 50'000'000);
}

// A configuration folder whose Qt theme is the dark "darker" colour scheme of qt6ct.
bool writeDarkTheme(const QString &config)
{
    if (!QDir(config).mkpath(QStringLiteral("qt6ct")))
        return false;
    QFile settings(config + QStringLiteral("/qt6ct/qt6ct.conf"));
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    settings.write("[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\n"
                   "style=Fusion\n");
    return true;
}

// Types keys into the window, as a user at the keyboard would.
void typeKeys(const QString &display, unsigned long window, const QStringList &keys)
{
    QProcess type;
    type.setProcessEnvironment(displayEnvironment(display));
    type.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                                      QString::number(window), QStringLiteral("key"),
                                                      QStringLiteral("--delay"), QStringLiteral("100")}
                                              + keys);
    type.waitForFinished(30000);
}

// The program on display with the given configuration folder, sanitizer leak checks off.
void startProgram(QProcess &app, const QString &display, const QString &config, const QStringList &arguments)
{
    QProcessEnvironment env = displayEnvironment(display);
    if (QFileInfo::exists(config + QStringLiteral("/qt6ct/qt6ct.conf")))
        env.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("qt6ct"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    // Under X the system's D-Bus library keeps an allocation to the end, which LeakSanitizer
    // would turn into exit status 1; the program's own leaks are left to the unit tests.
    withoutLeakCheck(env);
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(DIRWEIGHT_APP), arguments);
}

const QRegularExpression MainWindowTitle(QStringLiteral("^") + QRegularExpression::escape(QStringLiteral("Dirweight (v" DIRWEIGHT_VERSION ")")) + QStringLiteral("$"));

// Waits for a window of the program by the display's events, for as long as the program runs.
unsigned long waitForWindow(DisplayWatch &watch, QProcess &app, const QRegularExpression &title)
{
    return watch.waitForWindow(title, PatienceMs, [&app] {
        QCoreApplication::processEvents();
        return app.state() == QProcess::Running;
    });
}

// The one colour of every pixel of patch, or nothing when they differ (as where the window is not
// painted yet and the screen's background pattern shows).
std::optional<QRgb> uniformColour(const QImage &patch)
{
    if (patch.isNull())
        return std::nullopt;
    const QRgb first = patch.pixel(0, 0) & 0xffffff;
    for (int y = 0; y < patch.height(); ++y) {
        for (int x = 0; x < patch.width(); ++x) {
            if ((patch.pixel(x, y) & 0xffffff) != first)
                return std::nullopt;
        }
    }
    return first;
}

// Whether the window is painted and its status panel with Cancel is up: the graph's white shows
// below the tool bar, and the panel's plain margin, not the graph's white, fills the bottom
// right corner.
bool statusPanelShows(DisplayWatch &watch, unsigned long window, QSize size)
{
    const QRgb white = 0xffffff;
    const std::optional<QRgb> graph = uniformColour(watch.grab(window, QRect(size.width() - 12, 80, 4, 4)));
    const std::optional<QRgb> corner = uniformColour(watch.grab(window, QRect(size.width() - 4, size.height() - 4, 3, 3)));
    return graph == white && corner && *corner != white;
}

// The gradient bars once the picture stops changing with count of them, or what shows at the
// deadline.
QList<int> barsOnceSettled(DisplayWatch &watch, unsigned long window, int count, QImage *last = nullptr)
{
    const QDeadlineTimer deadline(PatienceMs);
    QImage previous;
    QList<int> bars;
    for (;;) {
        const QImage shot = watch.grab(window);
        bars = GradientBarLengths(shot);
        if ((bars.size() == count && shot == previous) || deadline.hasExpired()) {
            if (last)
                *last = shot;
            return bars;
        }
        previous = shot;
        QTest::qWait(250);
    }
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void closeDuringAScanOfManySubfoldersEnds();
    void errorDialogTitleIsExact();
    void keyboardAloneInADarkTheme();
    void withoutADisplayTellsHowToGetTheReport();
    void versionAndHelp();

    void drawsBarsLargestFirstAndLeavesUnchangedFiltersOnClose()
    {
        const VirtualDisplay display;
        QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");

        Tree tree;
        makeScanTree(tree);

        // Lines end in LF only: a program that wrote the list back would end them in CR LF.
        QTemporaryDir config;
        QVERIFY(QDir(config.path()).mkpath(QStringLiteral("dirweight")));
        QFile filters(config.filePath(QStringLiteral("dirweight/DirweightFilters.txt")));
        QVERIFY(filters.open(QIODevice::WriteOnly));
        filters.write("Pictures=*.jpg;*.png\nMusic=*.mp3\n");
        filters.close();

        DisplayWatch watch(display.name());
        QVERIFY(watch.isOpen());
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        startProgram(app, display.name(), config.path(), {QString::fromStdString(tree.path("Scan"))});
        QVERIFY(app.waitForStarted());
        const unsigned long window = waitForWindow(watch, app, MainWindowTitle);
        QVERIFY2(window, "the main window did not appear");
        QCOMPARE(watch.title(window), QStringLiteral("Dirweight (v" DIRWEIGHT_VERSION ")"));
        // The scan is over once the three bars are drawn and the picture stops changing.
        const QList<int> bars = barsOnceSettled(watch, window, 3);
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

// The close request comes while the status panel shows the scan under way; the program then ends
// normally. That the close stops the scan before its end, rather than after it, is shown by
// tst_mainwindow, which can see inside the scan.
void TestWindow::closeDuringAScanOfManySubfoldersEnds()
{
    const VirtualDisplay display;
    QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
    // In memory where the system offers it: 60,000 folders on disk take seconds to make and remove.
    const QString shm = QStringLiteral("/dev/shm");
    QTemporaryDir tree((QFileInfo(shm).isWritable() ? shm : QDir::tempPath()) + QStringLiteral("/dirweight-e2e-XXXXXX"));
    QVERIFY(tree.isValid());
    const std::string wide = QFile::encodeName(tree.path()).toStdString();
    for (int i = 0; i < 60000; ++i)
        QVERIFY(mkdir((wide + "/d" + std::to_string(i)).c_str(), 0755) == 0);
    QTemporaryDir config;

    DisplayWatch watch(display.name());
    QVERIFY(watch.isOpen());
    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    startProgram(app, display.name(), config.path(), {QString::fromStdString(wide)});
    QVERIFY(app.waitForStarted());
    const unsigned long window = waitForWindow(watch, app, MainWindowTitle);
    QVERIFY2(window, "the main window did not appear");
    const QSize size = watch.grab(window).size();
    const QDeadlineTimer deadline(PatienceMs);
    // Seen once is enough: a second look may come after the scan has ended.
    bool shown = false;
    while (!(shown = statusPanelShows(watch, window, size)) && !deadline.hasExpired()
           && app.state() == QProcess::Running)
        QTest::qWait(10);
    QVERIFY2(shown, "the scan did not show its status panel");

    QVERIFY(SendCloseRequest(display.name(), window));
    QVERIFY2(app.waitForFinished(PatienceMs), "the program did not end after the close request");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

// In a dark theme, with the keyboard alone: the graph stands on the theme's dark base with light
// titles, Tab reaches the bars, Return drills into the focused one and Backspace comes back.
void TestWindow::keyboardAloneInADarkTheme()
{
    const VirtualDisplay display;
    QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
    Tree tree;
    makeScanTree(tree);
    QTemporaryDir config;
    QVERIFY(writeDarkTheme(config.path()));

    DisplayWatch watch(display.name());
    QVERIFY(watch.isOpen());
    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    startProgram(app, display.name(), config.path(), {QString::fromStdString(tree.path("Scan"))});
    QVERIFY(app.waitForStarted());
    const unsigned long window = waitForWindow(watch, app, MainWindowTitle);
    QVERIFY2(window, "the main window did not appear");
    QImage shot;
    QCOMPARE(barsOnceSettled(watch, window, 3, &shot).size(), 3);

    // The bottom right corner lies in the graph's scroll box, below the bars.
    const QColor base(shot.pixel(shot.width() - 30, shot.height() - 10));
    QVERIFY2(base.lightness() < 100, qPrintable(base.name()));
    int brightest = 0;
    for (int y = 75; y < 130; ++y)
        for (int x = shot.width() * 2 / 5; x < shot.width() - 20; ++x)
            brightest = std::max(brightest, QColor(shot.pixel(x, y)).lightness());
    QVERIFY2(brightest - base.lightness() > 120, "the title lines do not stand out from the dark base");

    // The focus starts in the tree; Tab moves it to the bars, the largest first.
    typeKeys(display.name(), window, {QStringLiteral("Tab"), QStringLiteral("Return")});
    QCOMPARE(barsOnceSettled(watch, window, 1).size(), 1); // Charlie holds one file
    typeKeys(display.name(), window, {QStringLiteral("BackSpace")});
    QCOMPARE(barsOnceSettled(watch, window, 3).size(), 3);

    QVERIFY(SendCloseRequest(display.name(), window));
    QVERIFY2(app.waitForFinished(PatienceMs), "the program did not end after the close request");
    QCOMPARE(app.exitCode(), 0);
}

void TestWindow::errorDialogTitleIsExact()
{
    const VirtualDisplay display;
    QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
    // A folder where the filter file belongs cannot be read: the window reports it at start-up.
    QTemporaryDir config;
    QVERIFY(QDir(config.path()).mkpath(QStringLiteral("dirweight/DirweightFilters.txt")));

    DisplayWatch watch(display.name());
    QVERIFY(watch.isOpen());
    QProcess app;
    startProgram(app, display.name(), config.path(), {});
    QVERIFY(app.waitForStarted());
    const unsigned long dialog = waitForWindow(watch, app, QRegularExpression(QStringLiteral("^Unexpected Error")));
    QVERIFY2(dialog, "the error dialog did not appear");
    QCOMPARE(watch.title(dialog), QStringLiteral("Unexpected Error"));
    app.kill();
    app.waitForFinished(PatienceMs);
}

void TestWindow::withoutADisplayTellsHowToGetTheReport()
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A display that no server answers.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":65000"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(DIRWEIGHT_APP), {QStringLiteral("/")});
    QVERIFY(app.waitForFinished(PatienceMs));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 1);
    const QStringList lines = QString::fromLocal8Bit(app.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QLatin1String("dirweight-report FOLDER")), qPrintable(lines[0]));
    QVERIFY(app.readAllStandardOutput().isEmpty());
}

// Both answer without a display; the help's usage lines stand apart from the description.
void TestWindow::versionAndHelp()
{
    QProcess version;
    version.start(QStringLiteral(DIRWEIGHT_APP), {QStringLiteral("--version")});
    QVERIFY(version.waitForFinished(PatienceMs));
    QCOMPARE(version.exitCode(), 0);
    QCOMPARE(version.readAllStandardOutput(), QByteArray("Dirweight " DIRWEIGHT_VERSION "\n"));

    QProcess help;
    help.start(QStringLiteral(DIRWEIGHT_APP), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(PatienceMs));
    QCOMPARE(help.exitCode(), 0);
    const QList<QByteArray> lines = help.readAllStandardOutput().split('\n');
    QCOMPARE(lines.value(0), QByteArray("Usage: dirweight [--jobs N] [FOLDER | --import FILE]"));
    QCOMPARE(lines.value(1), QByteArray("       dirweight --version | --help"));
    QCOMPARE(lines.value(2), QByteArray());
    for (const char *option : {"  --jobs N ", "  --import FILE ", "  --version ", "  --help "}) {
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [option](const QByteArray &line) { return line.startsWith(option); }),
                 option);
    }
}

QTEST_GUILESS_MAIN(TestWindow)
#include "tst_e2e_window.moc"
