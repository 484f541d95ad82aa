// Times the filter list's work at 50,000 entries, each step on its own: reading the file,
// building the filter menu, opening it, filling the filter editor, and saving a changed list at
// close; then reading and opening the menu for the largest file the reader takes, in short lines.
#include "app/Application.h"
#include "app/Main.h"
#include "dialogs/EditFileFilters.h"
#include "engine/filters/FilterFile.h"

#include <QMenu>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWindow>
#include <QToolButton>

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

void waitUntilExposed(QWidget &widget)
{
    while (!widget.windowHandle() || !widget.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Opens the filter menu as its arrow does, up to its first paint, and closes it again.
void openMenu(TfrmDirweight &window)
{
    window.pmnuFilters->popup(window.tbtnFileFilter->mapToGlobal(QPoint(0, window.tbtnFileFilter->height())));
    waitUntilExposed(*window.pmnuFilters);
    window.pmnuFilters->repaint();
    window.pmnuFilters->hide();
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
    window.show();
    waitUntilExposed(window);
    report("build the menu", [&window] { window.RefreshFilterList(); });
    report("open the menu", [&window] { openMenu(window); });
    report("fill the editor", [&window] {
        TfrmEditFileFilters editor(&window);
        editor.setFilters(window.FFilters);
    });
    window.FFilters.front() = "Changed=*";
    report("save at close", [&window] { window.FormClose(); });

    // "a=b" and CR LF: the most entries a file under the reader's limit can hold.
    QByteArray shortLines;
    while (shortLines.size() + 5 <= kFilterFileMaxSize)
        shortLines += "a=b\r\n";
    std::printf("%lld filters of a %lld-byte file:\n", static_cast<long long>(shortLines.size() / 5),
                static_cast<long long>(shortLines.size()));
    report("read the file", [&] { window.FFilters = parseFilterText(shortLines); });
    report("build the menu", [&window] { window.RefreshFilterList(); });
    report("open the menu", [&window] { openMenu(window); });
    return 0;
}
