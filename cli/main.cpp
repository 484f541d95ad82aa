#include "cli/DeviceReport.h"
#include "cli/ReportOptions.h"
#include "cli/ReportOutput.h"
#include "cli/TerminalText.h"
#include "engine/export/ExportWalk.h"
#include "engine/filters/ActiveFilter.h"
#include "engine/filters/FilterFile.h"
#include "engine/measure/FindFileTypes.h"
#include "engine/measure/FindLargestFiles.h"
#include "engine/measure/SizeEngine.h"
#include "engine/results/FileTypesScan.h"
#include "engine/results/LargestFilesScan.h"
#include "engine/results/Scan.h"
#include "engine/stored/ExportReader.h"
#include "engine/walk/ThreadCount.h"
#include "platform/DirReader.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

SizeEngine *g_engine = nullptr;
std::atomic<bool> g_interrupted{false};
std::atomic<int> g_signal{0}; // the last of the signals below that came

extern "C" void cancelOnSignal(int signal)
{
    g_signal.store(signal, std::memory_order_relaxed);
    g_interrupted.store(true, std::memory_order_relaxed);
    if (g_engine)
        g_engine->requestCancel();
}

void cancelOnCtrlC()
{
    struct sigaction action = {};
    action.sa_handler = cancelOnSignal;
    sigaction(SIGINT, &action, nullptr);
}

// A --filter that names no saved filter. The message keeps the names' bytes, NUL included, which
// what() would cut short.
class UnknownFilter : public std::invalid_argument {
public:
    explicit UnknownFilter(const std::string &message)
        : std::invalid_argument(message)
        , m_message(message)
    {
    }
    const std::string &message() const { return m_message; }

private:
    std::string m_message;
};

ActiveFilter chooseFilter(const ReportOptions &options)
{
    if (options.patterns)
        return {QString::fromUtf8(options.patterns->c_str()), *options.patterns, *options.patterns};
    if (!options.filterName)
        return filterAtPosition({}, 0);
    const FilterEntries entries = loadFilterFile(filterFilePath());
    // An entry without a name cannot be chosen: the menu shows it blank and no name finds it.
    const std::string &wanted = *options.filterName;
    const int found = wanted.empty() ? -1 : findFilter(entries, wanted);
    if (found < 0) {
        std::string names;
        for (const std::string &entry : entries) {
            if (!FilterName(entry).empty())
                names.append(names.empty() ? "" : ", ").append(FilterName(entry));
        }
        const std::string asked = wanted.empty() ? "--filter needs a name" : "no saved filter is named \"" + wanted + "\"";
        throw UnknownFilter(asked + "; the saved filters are: " + (names.empty() ? "(none)" : names));
    }
    return filterAtPosition(entries, found + 1);
}

void complain(const std::string &message)
{
    std::fprintf(stderr, "dirweight-report: %s\n", escapedForTerminal(message).c_str());
}

// Output that did not reach its end (a full disk, a closed pipe or descriptor) is a failure.
bool writeOut(const char *data, std::size_t size)
{
    if (std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0)
        return true;
    complain(std::string("cannot write the output: ") + std::strerror(errno));
    return false;
}

int exportTo(const std::string &file, const std::string &folder, const MeasureOptions &options, int threads)
{
    // Known before anything is written: a mistyped folder leaves a pipe, or a file written in
    // place, untouched.
    if (!platform::isExistingFolder(folder.c_str())) {
        complain(folder + " is not a folder");
        return 2;
    }
    // Caught before the output is made, so that no signal leaves its temporary file behind: an
    // export ended from outside cancels as Ctrl+C does, and then ends by its signal.
    cancelOnCtrlC();
    platform::handleTerminationSignals(cancelOnSignal);
    ExportResult result;
    bool whole = false;    // whether the export is written to its end, and in its place
    bool keepsOld = false; // whether the file there stays as it was until then
    try {
        FileOutput output(file);
        keepsOld = output.replacesAtCommit();
        result = exportScan(folder, options, output, {"dirweight-report", DIRWEIGHT_VERSION, std::time(nullptr)},
                            g_interrupted, threads);
        // A signal that came once the walk was over still keeps the file that was there.
        if (result.exists && !result.cancelled && !(keepsOld && g_interrupted.load())) {
            output.commit();
            whole = true;
        }
    } catch (const std::exception &e) {
        complain(e.what());
        return 1;
    }
    if (const int signal = g_signal.load(); signal != 0 && signal != SIGINT)
        platform::endBySignal(signal);
    if (!result.exists) {
        complain(folder + " is not a folder");
        return 2;
    }
    if (!whole) {
        complain(keepsOld ? "cancelled: nothing was written to '" + file + "'" : "cancelled: the export is incomplete");
        return 130;
    }
    for (const std::string &line : unreadableComplaints(result.unreadable))
        complain(line);
    return result.unreadable.count > 0 ? 1 : 0;
}

// The file systems, or those holding the folders given, and their space; what does not answer
// is said on stderr and in the exit status, after the list.
int reportDevices(const ReportOptions &options)
{
    std::vector<std::string> paths;
    try {
        for (const std::string &folder : options.folders)
            paths.push_back(platform::makeAbsolute(folder));
    } catch (const std::exception &e) {
        complain(e.what());
        return 2;
    }
    std::vector<DeviceRow> rows;
    try {
        rows = paths.empty() ? deviceOverview() : devicesHolding(paths);
    } catch (const std::exception &e) {
        complain(e.what());
        return 1;
    }
    const QByteArray output = options.json ? devicesJson(rows) : devicesText(rows);
    if (!writeOut(output.constData(), static_cast<std::size_t>(output.size())))
        return 1;
    const std::vector<std::string> complaints = unansweredComplaints(rows);
    for (const std::string &line : complaints)
        complain(line);
    return complaints.empty() ? 0 : 1;
}

// A PATH given with --import: a folder of the scan, absolute or relative to the scanned one,
// cleaned as a folder on disk would be.
std::string scanPath(const StoredTree &scan, const std::string &path)
{
    if (path.empty())
        return scan.rootPath();
    return platform::cleanAbsolute(path.starts_with('/') ? path : scan.rootPath() + "/" + path);
}

} // namespace

int main(int argc, char **argv)
{
    // With no standard output, the first descriptor opened would take its place and be written
    // to; the application opens one for its event loop at once.
    if (fcntl(STDOUT_FILENO, F_GETFD) == -1) {
        complain("standard output is closed");
        return 1;
    }
    const bool inputClosed = !platform::isStandardInputOpen();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dirweight"));
    platform::raiseOpenFileLimit();

    ReportOptions options;
    try {
        options = parseReportOptions(argc, argv);
    } catch (const std::invalid_argument &e) {
        complain(e.what());
        std::fputs(reportUsage(), stderr);
        return 2;
    }
    if (options.help)
        return writeOut(reportUsage(), std::strlen(reportUsage())) ? 0 : 1;
    if (options.version) {
        static const char version[] = "dirweight-report (Dirweight) " DIRWEIGHT_VERSION "\n";
        return writeOut(version, std::strlen(version)) ? 0 : 1;
    }
    if (options.devices)
        return reportDevices(options);

    std::string folder;
    std::shared_ptr<const StoredTree> scan;
    try {
        if (options.importFrom) {
            if (*options.importFrom == "-" && inputClosed) {
                complain("standard input is closed");
                return 2;
            }
            scan = readExport(*options.importFrom);
            folder = scanPath(*scan, options.folder);
        } else {
            folder = platform::makeAbsolute(options.folder);
        }
    } catch (const std::exception &e) {
        complain(e.what());
        return 2;
    }
    if (options.exportTo)
        return exportTo(*options.exportTo, folder, options.measure, options.jobs.value_or(defaultThreadCount()));
    ActiveFilter filter;
    try {
        filter = chooseFilter(options);
    } catch (const UnknownFilter &e) {
        complain(e.message());
        return 2;
    } catch (const std::exception &e) {
        complain(e.what());
        return 2;
    }
    const MeasureRequest request(folder, filter, options.measure, scan);
    if (!request.exists()) {
        complain(scan ? folder + " is not a folder in the scan " + *options.importFrom : options.folder + " is not a folder");
        return 2;
    }
    if (options.measure.oneFileSystem && !request.options().oneFileSystem)
        complain(std::string(*options.importFrom == "-" ? "standard input" : *options.importFrom)
                 + ": the scan has no device numbers, so -x cannot keep to one file system; measured across all");

    SizeEngine engine;
    if (options.jobs)
        engine.setThreadCount(*options.jobs);
    engine.setMeasureOptions(options.measure);
    g_engine = &engine;
    cancelOnCtrlC();

    // The scan, or with --largest the largest files and with --types the types, which come in
    // their own order.
    auto measure = [&](ScanProgress &progress) {
        if (options.types)
            return fileTypesAsScan(request, findFileTypes(engine, request, static_cast<std::size_t>(*options.types), progress));
        if (options.largest) {
            const LargestFilesResult found = findLargestFiles(engine, request, static_cast<std::size_t>(*options.largest),
                                                              progress);
            return largestFilesAsScan(request, found);
        }
        ScanResult scan = runScan(engine, request, true, progress);
        sortBarsDescending(scan.bars);
        return scan;
    };
    ScanResult result;
    if (isatty(STDERR_FILENO)) {
        TerminalProgress terminal(stderr);
        result = measure(terminal);
    } else {
        ScanProgress silent;
        result = measure(silent);
    }
    if (engine.fellBackToOneThread())
        complain("no other thread could be started; measured on one");

    const ReportHeader header{request.folder(), filter.name, filter.patterns, request.options(), filter.nameBytes};
    const QByteArray output = options.json ? reportJson(header, result) : reportText(header, result, isatty(STDOUT_FILENO));
    if (!writeOut(output.constData(), static_cast<std::size_t>(output.size())))
        return 1;
    if (result.cancelled)
        return 130;
    // As du does: the whole report, then what could not be read, and a failure status.
    for (const std::string &line : unreadableComplaints(result.unreadable))
        complain(line);
    return result.unreadable.count > 0 ? 1 : 0;
}
