// Times the folder map for a synthetic tree of a given number of folders: the map's tree made
// from the cache, the layout with the first paint at 1600 x 1000, and a paint after a resize.
#include "app/FolderMapTree.h"
#include "controls/FolderMap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Folders under "/bench", each of up to 12 subfolders (fewer deeper down), with sizes spread
// over several orders of magnitude; the same tree for the same count.
FolderCache::Node fillCache(FolderCache &cache, const std::string &key, int folders, std::vector<FolderMapChild> &top)
{
    std::mt19937 random(34);
    std::lognormal_distribution<double> fileBytes(10.0, 3.0);
    std::uniform_int_distribution<int> width(1, 12);
    const FolderCache::Node root = cache.make("/bench/");
    // Each folder's own files first; totals are summed from the deepest folders up.
    std::vector<FolderCache::Node> nodes;
    std::vector<std::int64_t> totals;
    std::vector<std::size_t> parents;
    std::vector<std::size_t> pending{SIZE_MAX};
    std::size_t next = 0;
    while (static_cast<int>(nodes.size()) < folders) {
        const std::size_t parent = pending[next % pending.size()];
        ++next;
        const int children = std::max(1, width(random) / (parent == SIZE_MAX ? 1 : 2));
        for (int i = 0; i < children && static_cast<int>(nodes.size()) < folders; ++i) {
            const FolderCache::Node above = parent == SIZE_MAX ? root : nodes[parent];
            nodes.push_back(cache.make(above, "folder" + std::to_string(nodes.size())));
            totals.push_back(static_cast<std::int64_t>(fileBytes(random)));
            parents.push_back(parent);
            pending.push_back(nodes.size() - 1);
        }
    }
    for (std::size_t i = nodes.size(); i-- > 0;) {
        if (parents[i] != SIZE_MAX)
            totals[parents[i]] += totals[i];
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (parents[i] == SIZE_MAX)
            top.push_back({"/bench/" + std::string(cache.nameOf(nodes[i])), totals[i]});
        else
            cache.add(nodes[i], key, totals[i], {});
    }
    return root;
}

double millis(const QElapsedTimer &clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dirweight-map-bench FOLDERS\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int folders = std::atoi(argv[1]);

    FolderCache cache;
    const std::string key = "*";
    FolderMapSource source{"/bench", 0, {}, key, false};
    fillCache(cache, key, folders, source.subfolders);
    for (const FolderMapChild &child : source.subfolders)
        source.total += child.bytes;

    QElapsedTimer clock;
    clock.start();
    MapTree tree = folderMapTree(cache, source);
    const double made = millis(clock);

    FolderMap map;
    map.resize(1600, 1000);
    QImage screen(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    clock.restart();
    map.setTree(std::move(tree));
    map.render(&screen);
    const double first = millis(clock);
    const std::size_t tiles = map.tiles().size();

    clock.restart();
    map.render(&screen);
    const double again = millis(clock);

    map.resize(1500, 950);
    clock.restart();
    map.render(&screen);
    const double resized = millis(clock);

    std::printf("folders: %zu\ntiles: %zu\ntree from the cache ms: %.1f\nlayout and first paint ms: %.1f\n"
                "paint of the laid-out map ms: %.1f\nresize and paint ms: %.1f\n",
                map.tree().nodes.size() - 1, tiles, made, first, again, resized);
    return 0;
}
