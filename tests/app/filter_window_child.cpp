// A window whose filter list was changed and not yet saved, ending as the program does when a
// signal arrives. Prints "ready" once the signal is caught; "unchanged" leaves the list as read,
// "editor" has the filter editor open when the signal comes.
#include "app/Main.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const char *mode = argc > 1 ? argv[1] : "changed";
    TfrmDirweight window({});
    if (std::strcmp(mode, "unchanged") != 0)
        window.FFilters.push_back("Added=*.add");
    window.endOnTerminationSignals();
    window.show();
    auto ready = [] {
        std::puts("ready");
        std::fflush(stdout);
    };
    if (std::strcmp(mode, "editor") == 0) {
        auto *poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, [poll, ready] {
            if (QApplication::activeModalWidget()) {
                poll->stop();
                ready();
            }
        });
        poll->start(5);
        QTimer::singleShot(0, window.tbtnFileFilter, &QToolButton::click);
    } else {
        ready();
    }
    const int status = QApplication::exec();
    window.endAsSignalled();
    return status;
}
