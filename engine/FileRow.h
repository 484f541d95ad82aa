#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One file of a list shown to the user: its path relative to the folder listed, as bytes, and
// its apparent size.
struct FileRow {
    std::string path;
    std::int64_t bytes = 0;
};

// Tells file of each file lying directly in folder whose name matches filter, in listing order;
// of none when folder cannot be listed. The name is valid during the call only.
void forEachFileDirectlyIn(const std::string &folder, std::string_view filter,
                           const std::function<void(const char *name, std::int64_t bytes)> &file);

// The files that forEachFileDirectlyIn tells of.
std::vector<FileRow> filesDirectlyIn(const std::string &folder, std::string_view filter);
