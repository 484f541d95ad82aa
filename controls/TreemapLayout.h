#pragma once

#include <QRectF>

#include <cstdint>
#include <string>
#include <vector>

// A tree of folders to map, flat so that no depth of folders costs stack: nodes[0] is the root,
// and a node's children lie together at [firstChild, firstChild + childCount), in any order.
struct MapNode {
    std::string name;         // the folder's name as bytes; the root's is its whole path
    std::int64_t bytes = 0;   // everything beneath the folder; its loose files are what its children leave
    std::uint32_t parent = 0; // the root is its own parent
    std::uint32_t firstChild = 0;
    std::uint32_t childCount = 0;
    bool uncached = false; // what lies beneath is not known: the folder is one tile
};

struct MapTree {
    std::vector<MapNode> nodes;
};

// One rectangle of the map. Tiles come parents first, so painting them in order draws each
// inside the one that holds it, and the last tile under a point is the deepest.
struct MapTile {
    enum Kind : std::uint8_t {
        Folder, // node itself
        Files,  // the files lying directly in node
    };
    QRectF rect;
    std::uint32_t node = 0;
    std::uint16_t depth = 0; // 0 for the root
    Kind kind = Folder;
    // Whether some of its area is its own, shown in no tile beneath it: a folder's frame is its
    // own in any case, its inside only when not all of it went to tiles of its own.
    bool showsInside = true;
};

struct MapLayoutOptions {
    // Tiles narrower or lower than this many pixels are not made: their area stays their
    // parent's, whose tile already covers it.
    double smallest = 3.0;
    // Each folder's tile keeps this margin around its contents, so that nesting shows.
    double frame = 1.0;
};

// Squarified tiles for tree within bounds: each folder's children and loose files share its
// rectangle less its frame in proportion to their bytes, rows laid along the shorter side so
// that tiles stay near square. Folders and files of no bytes get no tile.
std::vector<MapTile> layoutTreemap(const MapTree &tree, const QRectF &bounds, const MapLayoutOptions &options = {});

// The loose files of a node: what its children leave of its bytes, never less than nothing.
std::int64_t looseBytes(const MapTree &tree, std::uint32_t node);
