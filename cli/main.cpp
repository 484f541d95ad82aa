#include "cli/ReportOptions.h"
#include "cli/ReportOutput.h"
#include "engine/ActiveFilter.h"
#include "engine/Scan.h"
#include "engine/SizeEngine.h"
#include "platform/DirReader.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

std::atomic<bool> *g_cancel = nullptr;

extern "C" void cancelOnInterrupt(int)
{
    g_cancel->store(true);
}

ActiveFilter chooseFilter(const ReportOptions &options)
{
    if (options.patterns)
        return {QString::fromUtf8(options.patterns->c_str()), *options.patterns};
    if (!options.filterName)
        return filterAtPosition({}, 0);
    const FilterEntries entries = LoadFilterFile(FilterFilePath());
    const int found = FindFilter(entries, *options.filterName);
    if (found < 0) {
        QStringList names;
        for (const std::string &entry : entries)
            names << filterNameText(entry);
        throw std::invalid_argument(QStringLiteral("no saved filter is named \"%1\"; the saved filters are: %2")
                                        .arg(QString::fromStdString(*options.filterName),
                                             names.isEmpty() ? QStringLiteral("(none)") : names.join(QStringLiteral(", ")))
                                        .toStdString());
    }
    return filterAtPosition(entries, found + 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dirweight"));
    platform::RaiseOpenFileLimit();

    ReportOptions options;
    try {
        options = ParseReportOptions(argc, argv);
    } catch (const std::invalid_argument &e) {
        std::fprintf(stderr, "dirweight-report: %s\n%s", e.what(), ReportUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(ReportUsage(), stdout);
        return 0;
    }

    const std::string folder = platform::MakeAbsolute(options.folder);
    if (!platform::IsExistingFolder(folder.c_str())) {
        std::fprintf(stderr, "dirweight-report: %s is not a folder\n", options.folder.c_str());
        return 2;
    }
    ActiveFilter filter;
    try {
        filter = chooseFilter(options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dirweight-report: %s\n", e.what());
        return 2;
    }

    SizeEngine engine;
    g_cancel = &engine.FCancelScan;
    struct sigaction action = {};
    action.sa_handler = cancelOnInterrupt;
    sigaction(SIGINT, &action, nullptr);

    ScanResult result;
    if (isatty(STDERR_FILENO)) {
        TerminalProgress terminal(stderr);
        result = ScanFolder(engine, folder, true, filter.patterns, filter.name, terminal);
    } else {
        ScanProgress silent;
        result = ScanFolder(engine, folder, true, filter.patterns, filter.name, silent);
    }
    SortBarsDescending(result.bars);

    const QByteArray output = options.json ? ReportJson({folder, filter.name, filter.patterns}, result)
                                           : ReportText(result, isatty(STDOUT_FILENO));
    std::fwrite(output.constData(), 1, static_cast<std::size_t>(output.size()), stdout);
    return result.cancelled ? 130 : 0;
}
