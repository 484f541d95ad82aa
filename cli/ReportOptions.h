#pragma once

#include "engine/request/MeasureOptions.h"

#include <optional>
#include <string>
#include <vector>

struct ReportOptions {
    std::string folder;
    std::vector<std::string> folders;      // every FOLDER given; several only with --devices
    bool devices = false;                  // --devices: the mounted file systems and their space instead
    std::optional<std::string> filterName; // --filter NAME: a saved filter
    std::optional<std::string> patterns;   // --patterns PATTERNS: a pattern string
    std::optional<int> jobs;               // --jobs N: threads for the walk
    std::optional<int> largest;            // --largest N: list the N largest files instead
    std::optional<int> types;              // --types [N]: list the N largest file types instead
    std::optional<std::string> importFrom; // --import FILE (-f): measure a scan read from FILE; folder is then a PATH in it
    MeasureOptions measure; // --one-file-system (-x), --skip PATTERNS, --disk-usage, --links-once
    std::optional<std::string> exportTo;   // --export FILE (-o): write the scan there, "-" for standard output
    bool json = false;
    bool help = false;
    bool version = false;
};

// Throws std::invalid_argument with a one-line reason when the arguments are not usable.
ReportOptions parseReportOptions(int argc, char **argv);

const char *reportUsage();
