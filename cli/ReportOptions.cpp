/*
 * Parses the dirweight-report command line into ReportOptions and builds its usage text.
 * parseReportOptions reads the arguments once, filling fields and throwing std::invalid_argument
 * with a message at the first bad value, with parseCount and patternsOf checking single values. It
 * then checks combinations in a fixed order. --help and --version return before any of them,
 * --devices is checked on its own, and the rest apply to measuring, importing and exporting.
 */
#include "cli/ReportOptions.h"

#include "engine/request/MeasureOptions.h"
#include "engine/walk/ThreadCount.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace {

// The most files --largest lists: enough for any screen, and its heaps stay small.
constexpr int MostLargest = 1000000;

// The most types --types lists; each thread's table holds a multiple of it.
constexpr int MostTypes = 10000;
// Used when --types is not followed by a number.
constexpr int DefaultTypes = 100;

// from_chars must consume the whole text, and the result must lie from 1 to most. "12" gives 12,
// while "12x", "0", "+5", " 5" and a number too large for int all throw.
int parseCount(std::string_view option, std::string_view text, int most)
{
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || n < 1 || n > most)
        throw std::invalid_argument(std::string(option) + " needs a whole number from 1 to " + std::to_string(most)
                                    + ", not \"" + std::string(text) + "\"");
    return n;
}

// Patterns that are all empty or blank ("", " ; ") match no name, and so count or skip nothing:
// a mistake, such as a shell variable that was never set.
std::string patternsOf(std::string_view option, std::string patterns)
{
    // normalizedSkip is used only to test for emptiness; the patterns are returned as written.
    if (normalizedSkip(patterns).empty())
        throw std::invalid_argument(std::string(option) + " needs at least one pattern, not \"" + patterns + "\"");
    return patterns;
}

} // namespace

const char *reportUsage()
{
    // Built once on the first call and held in a static, so the returned pointer stays valid for
    // the rest of the program; the default thread count is written in at that time.
    static const std::string usage =
        "Usage: dirweight-report [--filter NAME | --patterns PATTERNS] [--json] [--jobs N]\n"
        "                        [--largest N | --types [N]]\n"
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
        "  --types [N]          list the N largest types (extensions) of the matching files beneath\n"
        "                       FOLDER instead, with their bytes, files and share (default 100)\n"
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
    int folderAt = 0;
    // Holds the index of the argument after a --types that took no number, so that argument can be
    // recognised later if it turned out to be the first of two folders.
    int uncountedTypesAt = -1; // where N would have been after a --types without one
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument as the value, whatever it is, and moves i past it. "--filter
        // --json" therefore sets the filter name to "--json".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(std::string(arg) + " needs a value");
            return argv[++i];
        };
        // After "--" every argument is a folder, even one that begins with "-", and a second "--"
        // is a folder too.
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
            options.patterns = patternsOf(arg, value());
        } else if (!optionsEnded && arg == "--jobs") {
            options.jobs = ParseThreadCount(value());
        } else if (!optionsEnded && arg == "--largest") {
            options.largest = parseCount(arg, value(), MostLargest);
        } else if (!optionsEnded && arg == "--types") {
            // N is optional: an argument that begins with a digit is it, anything else is not.
            const bool counted = i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9';
            options.types = counted ? parseCount(arg, argv[++i], MostTypes) : DefaultTypes;
            if (!counted)
                uncountedTypesAt = i + 1;
        } else if (!optionsEnded && (arg == "--import" || arg == "-f")) {
            options.importFrom = value();
        } else if (!optionsEnded && (arg == "--one-file-system" || arg == "-x")) {
            options.measure.oneFileSystem = true;
        } else if (!optionsEnded && (arg == "--export" || arg == "-o")) {
            options.exportTo = value();
        } else if (!optionsEnded && arg == "--skip") {
            options.measure.skip = patternsOf(arg, value());
        } else if (!optionsEnded && arg == "--disk-usage") {
            options.measure.diskUsage = true;
        } else if (!optionsEnded && arg == "--links-once") {
            options.measure.linksOnce = true;
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            throw std::invalid_argument("unknown option " + std::string(arg));
        } else if (folderGiven && folderAt == uncountedTypesAt) {
            // Two folders, the first right after --types: it was meant as N.
            parseCount("--types", options.folder, MostTypes);
        } else if (arg.empty()) {
            throw std::invalid_argument("FOLDER is empty");
        } else {
            if (!folderGiven) {
                options.folder = arg;
                folderAt = i;
            }
            // Every folder is collected, since --devices takes several; options.folder keeps only
            // the first.
            options.folders.emplace_back(arg);
            folderGiven = true;
        }
    }
    // Help and version skip the combination checks below but not the value errors already thrown
    // in the loop.
    if (options.help || options.version)
        return options;
    if (options.devices) {
        if (options.filterName || options.patterns || options.jobs || options.largest || options.types || options.importFrom
            || options.exportTo || options.measure.oneFileSystem || !options.measure.skip.empty() || options.measure.diskUsage
            || options.measure.linksOnce)
            throw std::invalid_argument("--devices lists file systems; it takes --json and FOLDERs only");
        return options;
    }
    // Outside --devices, a second folder is an error here rather than being ignored.
    if (options.folders.size() > 1)
        throw std::invalid_argument("only one FOLDER can be measured");
    if (options.filterName && options.patterns)
        throw std::invalid_argument("--filter and --patterns exclude each other");
    if (options.largest && options.types)
        throw std::invalid_argument("--largest and --types exclude each other");
    // With --import the folder is optional, because it names a path inside the scan.
    if (options.importFrom && options.importFrom->empty())
        throw std::invalid_argument("--import needs a FILE, or - for standard input");
    if (!folderGiven && !options.importFrom)
        throw std::invalid_argument("FOLDER is missing");
    // An export holds every file with both sizes and its links, for its reader to measure.
    if (options.exportTo
        && (options.json || options.largest || options.types || options.filterName || options.patterns || options.measure.diskUsage
            || options.measure.linksOnce))
        throw std::invalid_argument("--export writes every file with both its sizes; --filter, --patterns, "
                                    "--disk-usage, --links-once, --json, --largest and --types apply when a scan is read");
    if (options.exportTo && options.importFrom)
        throw std::invalid_argument("--export writes a scan of a folder on disk; --import reads one");
    if (options.exportTo && options.exportTo->empty())
        throw std::invalid_argument("--export needs a FILE, or - for standard output");
    return options;
}
