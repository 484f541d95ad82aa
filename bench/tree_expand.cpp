// Times how long the folder tree takes to show the subfolders of a folder once it is chosen and
// expanded, and the longest the GUI thread went without answering meanwhile.
#include "ThreadCpu.h"
#include "app/FolderTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

qint64 threadCpuMicros()
{
    return threadCpuNanos() / 1000;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: dirweight-tree-bench FOLDER SUBFOLDERS\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int subfolders = std::atoi(argv[2]);
    FolderTree tree;
    tree.resize(300, 600);
    tree.show();

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    // On a loaded machine a stall in wall time is mostly time the thread was not running; its
    // own CPU time between two ticks is what the work cost.
    qint64 lastCpu = threadCpuMicros();
    qint64 longestCpuStall = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
        const qint64 cpu = threadCpuMicros();
        longestCpuStall = std::max(longestCpuStall, cpu - lastCpu);
        lastCpu = cpu;
    });
    // Checked as rows arrive, not by polling, which would take the CPU from a listing thread.
    bool done = false;
    auto check = [&] {
        if (done || tree.model()->rowCount(tree.currentIndex()) < subfolders)
            return;
        done = true;
        std::printf("scan seconds: %.6f\nlongest stall ms: %lld\nlongest stall cpu ms: %.1f\n",
                    clock.nsecsElapsed() / 1e9, static_cast<long long>(std::max(longestStall, clock.elapsed() - lastTick)),
                    std::max(longestCpuStall, threadCpuMicros() - lastCpu) / 1000.0);
        app.exit();
    };
    QObject::connect(tree.model(), &QAbstractItemModel::rowsInserted, &app, check, Qt::QueuedConnection);

    clock.start();
    ticker.start(2);
    tree.navigateTo(argv[1]);
    tree.expandSelected();
    QTimer::singleShot(0, &app, check);
    return app.exec();
}
