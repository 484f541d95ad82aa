#include "engine/measure/FindFileTypes.h"

#include "platform/LastFunctionName.h"

#include <unordered_map>

namespace {

// A file with several names met by one thread, under the extension it counts with so far.
struct LinkedFile {
    std::string spelling;
    std::int64_t bytes = 0;
};

using LinkedFiles = std::unordered_map<platform::FolderId, LinkedFile, platform::FolderIdHash>;

// Keeps the extension that sorts first, so that the type a linked file counts with does not
// depend on which thread met which of its names first.
void keepLinked(LinkedFiles &files, platform::FolderId id, std::string_view spelling, std::int64_t bytes)
{
    const auto kept = files.find(id);
    if (kept == files.end())
        files.emplace(id, LinkedFile{std::string(spelling), bytes});
    else if (spelling < kept->second.spelling)
        kept->second.spelling = spelling;
}

} // namespace

FileTypesResult findFileTypes(SizeEngine &engine, const MeasureRequest &request, std::size_t n, ScanProgress &progress)
{
    LastFunctionName = "findFileTypes";
    // One table, and one set of linked files, per walking thread, each written by its thread alone.
    std::vector<FileTypes> tables(static_cast<std::size_t>(engine.threadCount()), FileTypes(n));
    std::vector<LinkedFiles> linked(tables.size());
    const MeasurePolicy &policy = request.policy();
    const MatchingFileHook count = [&](std::size_t worker, std::string_view, const char *name,
                                       const platform::FileStat &file, platform::FolderId) {
        if (policy.linksOnce() && file.links > 1)
            keepLinked(linked[worker], file.id, fileExtension(name), policy.sizeOf(file));
        else
            tables[worker].add(name, policy.sizeOf(file));
    };
    const Beneath beneath = measureBeneath(engine, request, false, progress, count);
    FileTypes all(n);
    for (FileTypes &table : tables)
        all.merge(table);
    for (std::size_t worker = 1; worker < linked.size(); ++worker) {
        for (const auto &[id, file] : linked[worker])
            keepLinked(linked[0], id, file.spelling, file.bytes);
    }
    for (const auto &[id, file] : linked[0])
        all.addExtension(file.spelling, file.bytes, 1);
    return {all.take(), beneath.total, beneath.unreadable, beneath.cancelled};
}
