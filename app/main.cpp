#include "app/Application.h"
#include "app/InstantToolTips.h"
#include "app/Main.h"
#include "dialogs/Version.h"
#include "engine/walk/ThreadCount.h"
#include "platform/DirReader.h"
#include "platform/EventPump.h"
#include "platform/RegularFile.h"

#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

// Takes "--jobs N" out of the arguments, leaving the folder; nothing when it is not there.
std::optional<int> takeThreadCount(std::vector<std::string> &arguments)
{
    const auto option = std::find(arguments.begin(), arguments.end(), "--jobs");
    if (option == arguments.end())
        return std::nullopt;
    if (option + 1 == arguments.end())
        throw std::invalid_argument("--jobs needs a value");
    const int threads = ParseThreadCount(*(option + 1));
    arguments.erase(option, option + 2);
    return threads;
}

// Takes "--import FILE" out of the arguments; nothing when it is not there.
std::optional<std::string> takeImport(std::vector<std::string> &arguments)
{
    const auto option = std::find(arguments.begin(), arguments.end(), "--import");
    if (option == arguments.end())
        return std::nullopt;
    if (option + 1 == arguments.end())
        throw std::invalid_argument("--import needs a FILE");
    std::string file = *(option + 1);
    arguments.erase(option, option + 2);
    return file;
}

QtMessageHandler g_qtMessages = nullptr;

// Qt aborts with advice to reinstall when no display can be opened; the user needs to hear that
// there is no display and what works without one. Until the application stands, the platform
// plugin's own complaints are left out and a fatal one ends the program with that line.
void messageWhileStarting(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs("dirweight: no display could be opened; to see a folder's sizes in a terminal, run "
                   "dirweight-report FOLDER\n",
                   stderr);
        std::_Exit(1);
    }
    const bool platformPlugin = context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0;
    if (!platformPlugin && g_qtMessages)
        g_qtMessages(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("Dirweight " DIRWEIGHT_VERSION);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        const std::string help = "Usage: dirweight [--jobs N] [FOLDER | --import FILE]\n"
                                 "       dirweight --version | --help\n"
                                 "\n"
                                 "Opens a window that shows how FOLDER's size divides among its immediate subfolders,\n"
                                 "one bar each, largest first. Without FOLDER, double click a folder in the tree.\n"
                                 "\n"
                                 "  --jobs N       measure on N threads, from 1 to 1024 (default below)\n"
                                 "  --import FILE  open the scan in FILE, an export of ncdu, gdu or\n"
                                 "                 dirweight-report --export\n"
                                 "  --version      print the version\n"
                                 "  --help         show this help\n"
                                 "\n"
                                 "By default --jobs is "
                                 + defaultThreadCountText() + ".\n";
        std::fputs(help.c_str(), stdout);
        return 0;
    }
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::optional<int> threads;
    std::optional<std::string> scan;
    try {
        threads = takeThreadCount(arguments);
        scan = takeImport(arguments);
    } catch (const std::invalid_argument &e) {
        std::fprintf(stderr, "dirweight: %s\n", e.what());
        return 2;
    }
    if (scan == "-" && !platform::isStandardInputOpen()) {
        std::fputs("dirweight: standard input is closed\n", stderr);
        return 2;
    }
    g_qtMessages = qInstallMessageHandler(messageWhileStarting);
    DirweightApplication app(argc, argv);
    qInstallMessageHandler(g_qtMessages);
    // No display name: the window manager would show it after every title.
    DirweightApplication::setApplicationName(QStringLiteral("dirweight"));
    platform::raiseOpenFileLimit();
    DirweightApplication::setStyle(new InstantToolTips);
    // The window repaints and Cancel acts while a scan walks the disk.
    platform::setPumpHook(platform::throttledQtEventPump());

    TfrmDirweight window(arguments);
    if (threads)
        window.m_engine.setThreadCount(*threads);
    app.onException = [&window](std::exception_ptr failure) { window.ApplicationEvents1Exception(failure); };
    window.endOnTerminationSignals();
    window.show();
    if (scan)
        QTimer::singleShot(0, &window, [&window, file = *scan] { window.openScan(file); });
    const int status = DirweightApplication::exec();
    app.onException = nullptr;
    platform::setPumpHook({});
    window.endAsSignalled();
    return status;
}
