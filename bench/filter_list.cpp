// Times the filter list's work at 50,000 entries, each step on its own: reading the file,
// building the filter menu, filling the filter editor, and saving a changed list at close.
#include "app/Application.h"
#include "app/Main.h"
#include "dialogs/EditFileFilters.h"
#include "engine/FilterFile.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

void report(const char *step, const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%-22s %.3f s\n", step, elapsed.count());
}

} // namespace

int main(int argc, char **argv)
{
    constexpr int kEntries = 50000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    DirweightApplication app(argc, argv);

    FilterEntries entries;
    for (int i = 0; i < kEntries; ++i)
        entries.push_back("Filter " + std::to_string(i) + "=*.x" + std::to_string(i) + ";*.y");
    writeFilterFile(filterFilePath(), entries);

    std::printf("%d filters:\n", kEntries);
    report("read the file", [] { readFilterFile(filterFilePath()); });
    TfrmDirweight window({});
    report("build the menu", [&window] { window.RefreshFilterList(); });
    report("fill the editor", [&window] {
        TfrmEditFileFilters editor(&window);
        editor.setFilters(window.FFilters);
    });
    window.FFilters.front() = "Changed=*";
    report("save at close", [&window] { window.FormClose(); });
    return 0;
}
