#include "engine/FileRow.h"

#include "engine/Matcher.h"
#include "engine/SizeEngine.h"
#include "platform/DirReader.h"

void forEachFileDirectlyIn(const std::string &folder, std::string_view filter,
                           const std::function<void(const char *name, std::int64_t bytes)> &file)
{
    const PreparedFilter prepared(filter);
    platform::DirReader dir(withTrailingDelimiter(folder).c_str());
    platform::DirEntry entry;
    while (dir.next(entry)) {
        if (!entry.isDirectory && prepared.matches(entry.name))
            file(entry.name, dir.sizeOf(entry));
    }
}

std::vector<FileRow> filesDirectlyIn(const std::string &folder, std::string_view filter)
{
    std::vector<FileRow> rows;
    forEachFileDirectlyIn(folder, filter, [&rows](const char *name, std::int64_t bytes) { rows.push_back({name, bytes}); });
    return rows;
}
