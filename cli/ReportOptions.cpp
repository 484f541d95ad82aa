#include "cli/ReportOptions.h"

#include "engine/walk/ThreadCount.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace {

// The most files --largest lists: enough for any screen, and its heaps stay small.
constexpr int MostLargest = 1000000;

int parseLargest(std::string_view text)
{
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || n < 1 || n > MostLargest)
        throw std::invalid_argument("--largest needs a whole number from 1 to " + std::to_string(MostLargest)
                                    + ", not \"" + std::string(text) + "\"");
    return n;
}

} // namespace

const char *reportUsage()
{
    static const std::string usage =
        "Usage: dirweight-report [--filter NAME | --patterns PATTERNS] [--json] [--jobs N] [--largest N]\n"
        "                        [-x] [--skip PATTERNS] [--disk-usage] [--links-once] FOLDER\n"
        "       dirweight-report --export FILE [-x] [--skip PATTERNS] FOLDER\n"
        "       dirweight-report --import FILE [options above] [PATH]\n"
        "       dirweight-report --devices [--json] [FOLDER...]\n"
        "       dirweight-report --version | --help\n"
        "\n"
        "Measures FOLDER and prints its size by immediate subfolder, largest first.\n"
        "\n"
        "  --filter NAME        count only files matching the saved filter NAME\n"
        "  --patterns PATTERNS  count only files matching PATTERNS, e.g. \"*.jpg;*.png\"\n"
        "  -x, --one-file-system  do not enter folders on another file system than FOLDER's\n"
        "  --skip PATTERNS      do not enter folders whose names match PATTERNS, e.g. \".git;node_modules\"\n"
        "  --disk-usage         count allocated disk space instead of apparent sizes\n"
        "  --links-once         count a file with several hard links once\n"
        "  --json               print one JSON object instead of text\n"
        "  --jobs N             walk on N threads, from 1 to 1024 (default below)\n"
        "  --largest N          list the N largest matching files beneath FOLDER instead\n"
        "  -o, --export FILE    write the scan of FOLDER to FILE (\"-\": standard output) in the JSON\n"
        "                       export format that ncdu and gdu read and write\n"
        "  -f, --import FILE    measure the scan in FILE (\"-\": standard input), an export of\n"
        "                       ncdu, gdu or --export, instead of the disk; PATH is a folder in\n"
        "                       the scan, absolute or relative to its folder (default: that folder)\n"
        "  --devices            list the mounted file systems that hold data with their size, used\n"
        "                       and free space, the home folder's first; with FOLDERs, the ones\n"
        "                       that hold them\n"
        "  --version            print the version\n"
        "  --help               show this help\n"
        "\n"
        "By default --jobs is "
        + defaultThreadCountText()
        + ".\n"
        "Ctrl+C cancels the walk and prints what a cancelled scan shows (exit status 130).\n";
    return usage.c_str();
}

ReportOptions parseReportOptions(int argc, char **argv)
{
    ReportOptions options;
    bool folderGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--help") {
            options.help = true;
        } else if (!optionsEnded && arg == "--version") {
            options.version = true;
        } else if (!optionsEnded && arg == "--devices") {
            options.devices = true;
        } else if (!optionsEnded && arg == "--json") {
            options.json = true;
        } else if (!optionsEnded && arg == "--filter") {
            options.filterName = value();
        } else if (!optionsEnded && arg == "--patterns") {
            options.patterns = value();
        } else if (!optionsEnded && arg == "--jobs") {
            options.jobs = ParseThreadCount(value());
        } else if (!optionsEnded && arg == "--largest") {
            options.largest = parseLargest(value());
        } else if (!optionsEnded && (arg == "--import" || arg == "-f")) {
            options.importFrom = value();
        } else if (!optionsEnded && (arg == "--one-file-system" || arg == "-x")) {
            options.measure.oneFileSystem = true;
        } else if (!optionsEnded && (arg == "--export" || arg == "-o")) {
            options.exportTo = value();
        } else if (!optionsEnded && arg == "--skip") {
            options.measure.skip = value();
        } else if (!optionsEnded && arg == "--disk-usage") {
            options.measure.diskUsage = true;
        } else if (!optionsEnded && arg == "--links-once") {
            options.measure.linksOnce = true;
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            throw std::invalid_argument("unknown option " + std::string(arg));
        } else if (arg.empty()) {
            throw std::invalid_argument("FOLDER is empty");
        } else {
            if (!folderGiven)
                options.folder = arg;
            options.folders.emplace_back(arg);
            folderGiven = true;
        }
    }
    if (options.help || options.version)
        return options;
    if (options.devices) {
        if (options.filterName || options.patterns || options.jobs || options.largest || options.importFrom
            || options.exportTo || options.measure.oneFileSystem || !options.measure.skip.empty() || options.measure.diskUsage
            || options.measure.linksOnce)
            throw std::invalid_argument("--devices lists file systems; it takes --json and FOLDERs only");
        return options;
    }
    if (options.folders.size() > 1)
        throw std::invalid_argument("only one FOLDER can be measured");
    if (options.filterName && options.patterns)
        throw std::invalid_argument("--filter and --patterns exclude each other");
    if (options.importFrom && options.importFrom->empty())
        throw std::invalid_argument("--import needs a FILE, or - for standard input");
    if (!folderGiven && !options.importFrom)
        throw std::invalid_argument("FOLDER is missing");
    // An export holds every file with both sizes and its links, for its reader to measure.
    if (options.exportTo
        && (options.json || options.largest || options.filterName || options.patterns || options.measure.diskUsage
            || options.measure.linksOnce))
        throw std::invalid_argument("--export writes every file with both its sizes; --filter, --patterns, "
                                    "--disk-usage, --links-once, --json and --largest apply when a scan is read");
    if (options.exportTo && options.importFrom)
        throw std::invalid_argument("--export writes a scan of a folder on disk; --import reads one");
    if (options.exportTo && options.exportTo->empty())
        throw std::invalid_argument("--export needs a FILE, or - for standard output");
    return options;
}
