/*
 * Builds an OsVersionRecord for Linux from two texts. Three takeNumber calls consume the kernel
 * release into major, minor and build, each taking one number and the dot after it. The os-release
 * text gives the name from its last PRETTY_NAME line. currentOsVersion gathers both texts, falling
 * back to the second os-release file when the first reads as empty.
 */
#include "platform/OsVersion.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/utsname.h>

namespace platform {

namespace {

constexpr std::string_view kPrettyNameKey = "PRETTY_NAME=";

// Reads the decimal number at the front of text and drops it and one following '.'; 0 when
// there is none.
int takeNumber(std::string_view &text)
{
    int value = 0;
    // With no digits at the front, end is the start and nothing is dropped; digits too large for
    // int are dropped and count 0. "6.1.0-18-amd64" gives 6, 1 and 0, leaving "-18-amd64".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc())
        value = 0;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (!text.empty() && text.front() == '.')
        text.remove_prefix(1);
    return value;
}

// os-release values follow shell quoting: "..." with backslash escapes, '...' taken literally,
// or a bare word.
std::string unquote(std::string_view value)
{
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.remove_suffix(1);
    if (value.empty())
        return {};
    const char quote = value.front();
    if (quote != '"' && quote != '\'')
        return std::string(value);
    std::string text;
    // Stops at the closing quote, ignoring anything after it; without one, the rest of the value
    // is taken.
    for (std::size_t i = 1; i < value.size() && value[i] != quote; ++i) {
        // Inside double quotes a backslash makes the next character literal, so \" yields a quote.
        if (quote == '"' && value[i] == '\\' && i + 1 < value.size())
            ++i;
        text += value[i];
    }
    return text;
}

std::string prettyName(const std::string &osRelease)
{
    std::istringstream lines(osRelease);
    std::string line;
    std::string name;
    // Later assignments win, as when the file is sourced by a shell.
    while (std::getline(lines, line)) {
        std::string_view text(line);
        // Leading blanks and tabs are skipped so that an indented key still matches.
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        if (text.starts_with(kPrettyNameKey))
            name = unquote(text.substr(kPrettyNameKey.size()));
    }
    return name;
}

std::string readFile(const char *path)
{
    // A file that cannot be opened yields an empty string, which the caller treats as missing.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

OsVersionRecord linuxOsVersion(const std::string &kernelRelease, const std::string &osRelease)
{
    OsVersionRecord record;
    std::string_view release(kernelRelease);
    record.major = takeNumber(release);
    record.minor = takeNumber(release);
    record.build = static_cast<unsigned>(takeNumber(release));
    record.name = prettyName(osRelease);
    if (record.name.empty())
        record.name = "Linux";
    return record;
}

OsVersionRecord currentOsVersion()
{
    utsname system {};
    // When uname fails, the release is empty and all three numbers come out 0.
    const std::string release = uname(&system) == 0 ? system.release : "";
    std::string osRelease = readFile("/etc/os-release");
    if (osRelease.empty())
        osRelease = readFile("/usr/lib/os-release");
    return linuxOsVersion(release, osRelease);
}

} // namespace platform
