#include "app/Application.h"
#include "app/InstantToolTips.h"
#include "app/Main.h"
#include "dialogs/Version.h"
#include "platform/DirReader.h"
#include "platform/EventPump.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("Dirweight " DIRWEIGHT_VERSION);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::puts("Usage: dirweight [FOLDER]  shows how FOLDER's size divides among its subfolders");
        return 0;
    }
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("dirweight"));
    TApplication::setApplicationDisplayName(QStringLiteral("Dirweight"));
    platform::RaiseOpenFileLimit();
    TApplication::setStyle(new InstantToolTips);
    // The window repaints and Cancel acts while a scan walks the disk.
    platform::SetPumpHook(platform::ThrottledQtEventPump());

    std::vector<std::string> arguments(argv + 1, argv + argc);
    TfrmDirweight window(arguments);
    app.OnException = [&window](std::exception_ptr failure) { window.ApplicationEvents1Exception(failure); };
    window.show();
    const int status = TApplication::exec();
    app.OnException = nullptr;
    platform::SetPumpHook({});
    return status;
}
