// Times the folder map for a synthetic tree of a given number of folders: the map's tree made
// from the cache, the layout with the first paint at 1600 x 1000, and a paint after a resize.
#include "ThreadCpu.h"
#include "app/FolderMapTree.h"
#include "controls/FolderMap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <utility>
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

// Wall time and the thread's own CPU time: on a loaded machine the wall time is mostly time
// the thread waited for a core.
class Clock {
public:
    void restart()
    {
        m_wall.start();
        m_cpu = threadCpuNanos();
    }
    QString read() const
    {
        return QStringLiteral("%1 (cpu %2)")
            .arg(static_cast<double>(m_wall.nsecsElapsed()) / 1e6, 0, 'f', 1)
            .arg(static_cast<double>(threadCpuNanos() - m_cpu) / 1e6, 0, 'f', 1);
    }

private:
    QElapsedTimer m_wall;
    std::int64_t m_cpu = 0;
};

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

    Clock clock;
    clock.restart();
    MapTree tree = folderMapTree(cache, source);
    const QString made = clock.read();

    clock.restart();
    const std::vector<MapTile> laid = layoutTreemap(tree, QRectF(0, 0, 1600, 1000));
    const QString layout = clock.read();
    // Drawn on as a window's backing store would be: its pages already in memory, as they are
    // once the window has shown.
    QImage drawn(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    clock.restart();
    {
        QPainter painter(&drawn);
        FolderMap::drawTiles(painter, tree, laid, QApplication::palette());
    }
    const QString draw = clock.read();
    // What a new map's own image of that size costs before anything is drawn on it: the first
    // touch of its memory, a page at a time.
    clock.restart();
    QImage(1600, 1000, QImage::Format_ARGB32_Premultiplied).fill(Qt::white);
    const QString touched = clock.read();

    FolderMap map;
    map.resize(1600, 1000);
    QImage screen(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    clock.restart();
    map.setTree(std::move(tree));
    map.render(&screen);
    const QString first = clock.read();
    const std::size_t tiles = map.tiles().size();

    clock.restart();
    map.render(&screen);
    const QString again = clock.read();

    // The next scan's map, in the map on show.
    MapTree next = map.tree();
    clock.restart();
    map.setTree(std::move(next));
    map.render(&screen);
    const QString nextScan = clock.read();

    map.resize(1500, 950);
    clock.restart();
    map.render(&screen);
    const QString resized = clock.read();
    clock.restart();
    map.tiles();
    map.render(&screen);
    const QString rested = clock.read();

    std::printf("folders: %zu\ntiles: %zu\n", map.tree().nodes.size() - 1, tiles);
    for (const auto &[what, figure] : {std::pair{"tree from the cache", made}, {"layout alone", layout},
                                       {"drawing the tiles alone", draw}, {"a new image's memory, first touched", touched},
                                       {"layout and first paint", first},
                                       {"paint of the laid-out map", again},
                                       {"layout and paint of a new tree in the map on show", nextScan}, {"resize and paint", resized},
                                       {"layout and paint once the size rests", rested}})
        std::printf("%s ms: %s\n", what, qPrintable(figure));
    return 0;
}
