#include "engine/FileRow.h"

#include "engine/Matcher.h"
#include "engine/SizeEngine.h"
#include "platform/DirReader.h"

std::vector<FileRow> filesDirectlyIn(const std::string &folder, std::string_view filter)
{
    std::vector<FileRow> rows;
    const PreparedFilter prepared(filter);
    platform::DirReader dir(withTrailingDelimiter(folder).c_str());
    platform::DirEntry entry;
    while (dir.next(entry)) {
        if (!entry.isDirectory && prepared.matches(entry.name))
            rows.push_back({entry.name, dir.sizeOf(entry)});
    }
    return rows;
}
