// Times one scan through the main window's own path (offscreen, the event pump live) up to the
// first paint of its bars, and prints it, so the window can be compared with dirweight-report on
// the same tree.
#include "app/Application.h"
#include "app/Main.h"
#include "platform/EventPump.h"
#include "platform/Paths.h"

#include <QEventLoop>
#include <QScrollArea>
#include <QTimer>

#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dirweight-window-bench FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DirweightApplication app(argc, argv);
    // As in the program: the window repaints while the scan walks the disk.
    platform::setPumpHook(platform::throttledQtEventPump());
    TfrmDirweight window({});
    window.show();
    // Let the folder tree finish its start-up listing: the scan is what is measured here.
    QEventLoop settling;
    QTimer::singleShot(500, &settling, &QEventLoop::quit);
    settling.exec();
    window.FWorkingPath = platform::makeAbsolute(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    window.actFindSizesExecute();
    window.ScrollBox1->viewport()->repaint();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("scan seconds: %.6f\n", elapsed.count());
    return 0;
}
