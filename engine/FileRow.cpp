/*
 * Collects the files that one SizeEngine scan of folder reports to its callback, each with its
 * name, size and ids.
 */
#include "engine/FileRow.h"

#include "engine/SizeEngine.h"

std::vector<FileRow> filesDirectlyIn(SizeEngine &engine, const std::string &folder, std::string_view filter)
{
    std::vector<FileRow> rows;
    // The turn object lasts until the function returns, so it spans the whole scan.
    const SizeEngine::ScanTurn turn(engine);
    std::int64_t count = 0;
    // The count is filled in by the engine but not used here.
    engine.GetTotalFileSize(folder, filter, count, nullptr, quietObserver(),
                            [&rows](std::string_view, const char *name, std::int64_t bytes, platform::ItemIds ids) {
                                rows.push_back({name, bytes, ids});
                            });
    return rows;
}
