/*
 * Lays out a folder tree as nested squarified rectangles without recursion. A stack of pending
 * folders is popped one at a time, and each gets its tile. Its children of positive bytes, plus
 * its loose files, are then scaled to the area inside its frame, sorted largest first and cut into
 * rows by squarify. Child folders go back on the stack with their rectangles, while files tiles
 * are written at once, so a tile never comes before its parent's. A piece too thin to show gets no
 * tile and leaves its parent marked as showing its inside.
 */
#include "controls/TreemapLayout.h"

#include <algorithm>
#include <limits>

namespace {

// A child folder or a files tile waiting to be placed, with area first in bytes, then in square
// pixels once scaled.
struct Piece {
    double area;
    std::uint32_t node;
    MapTile::Kind kind;
};

// A folder whose rectangle is known but whose own tile and contents are not yet made.
struct Pending {
    std::uint32_t node;
    QRectF rect;
    std::uint16_t depth;
};

// The worst aspect ratio of a row of total area sum along a side of length side, whose largest
// piece is largest and smallest is smallest.
double worstRatio(double side, double sum, double largest, double smallest)
{
    const double sideSquared = side * side;
    const double sumSquared = sum * sum;
    // The first term is the largest piece's ratio and the second the smallest piece's. For side 4
    // and one piece of area 8, the first is 16*8/64 = 2 and the second is 0.5, so the result is 2:
    // a strip 2 thick and 4 long.
    return std::max(sideSquared * largest / sumSquared, sumSquared / (sideSquared * smallest));
}

// Lays pieces, largest first, into rect row by row; each row grows while that makes its worst
// ratio no worse. The last piece of a row and the last row take what rounding left of rect.
template <class Place> void squarify(const std::vector<Piece> &pieces, QRectF rect, Place place)
{
    std::size_t first = 0;
    while (first < pieces.size()) {
        // Rows run along the shorter side. For a 6 by 4 rect, side is 4 and rows become columns
        // laid left to right.
        const bool columns = rect.width() >= rect.height();
        const double side = columns ? rect.height() : rect.width();
        // A rect used up to nothing ends the layout, and the remaining pieces get no rectangle.
        if (side <= 0)
            return;
        std::size_t end = first;
        double sum = 0;
        double worst = std::numeric_limits<double>::infinity();
        while (end < pieces.size()) {
            const double grown = sum + pieces[end].area;
            const double ratio = worstRatio(side, grown, pieces[first].area, pieces[end].area);
            // The first piece is always taken, so each row holds at least one and the loop
            // advances. With side 4 and areas 12 then 8, the ratio goes from 1.33 to 3.13, so 12
            // stands alone.
            if (end > first && ratio > worst)
                break;
            worst = ratio;
            sum = grown;
            ++end;
        }
        const bool lastRow = end == pieces.size();
        const double length = columns ? rect.width() : rect.height();
        // The last row takes all the length left. Other rows are sum/side thick, capped at the
        // length so rounding cannot overrun rect.
        const double thickness = lastRow ? length : std::min(length, sum / side);
        double along = columns ? rect.top() : rect.left();
        const double alongEnd = columns ? rect.bottom() : rect.right();
        for (std::size_t i = first; i < end; ++i) {
            // The row's last piece runs to the rect's edge, so rows close exactly despite
            // rounding.
            const double extent = i + 1 == end ? alongEnd - along : pieces[i].area / thickness;
            place(pieces[i], columns ? QRectF(rect.left(), along, thickness, extent)
                                     : QRectF(along, rect.top(), extent, thickness));
            along += extent;
        }
        if (columns)
            rect.setLeft(rect.left() + thickness);
        else
            rect.setTop(rect.top() + thickness);
        first = end;
    }
}

} // namespace

std::int64_t looseBytes(const MapTree &tree, std::uint32_t node)
{
    const MapNode &folder = tree.nodes[node];
    // Negative sizes count as nothing. Each child subtracts at most what is left, so 100 bytes
    // with children of 70 and 50 leaves 30, then 0, and the loop stops.
    std::int64_t left = std::max<std::int64_t>(folder.bytes, 0);
    for (std::uint32_t i = 0; i < folder.childCount && left > 0; ++i)
        left -= std::min(left, std::max<std::int64_t>(tree.nodes[folder.firstChild + i].bytes, 0));
    return left;
}

std::vector<MapTile> layoutTreemap(const MapTree &tree, const QRectF &bounds, const MapLayoutOptions &options)
{
    std::vector<MapTile> tiles;
    // An empty tree, a root of no bytes, or bounds below smallest on either side give no tiles.
    if (tree.nodes.empty() || tree.nodes.front().bytes <= 0 || bounds.width() < options.smallest
        || bounds.height() < options.smallest)
        return tiles;
    std::vector<Pending> pending{{0, bounds, 0}};
    std::vector<Piece> pieces; // one folder's at a time, kept to spare an allocation per folder
    while (!pending.empty()) {
        // Copied out, since pop_back destroys the stack's element.
        const Pending folder = pending.back();
        pending.pop_back();
        const std::size_t own = tiles.size();
        tiles.push_back({folder.rect, folder.node, folder.depth, MapTile::Folder});
        const MapNode &node = tree.nodes[folder.node];
        // An uncached folder keeps its tile but nothing is laid out within it.
        if (node.uncached)
            continue;
        // Children share only the area inside the frame; a folder too small after the inset keeps
        // just its own tile.
        const QRectF inner = folder.rect.adjusted(options.frame, options.frame, -options.frame, -options.frame);
        if (inner.width() < options.smallest || inner.height() < options.smallest)
            continue;
        pieces.clear();
        double weight = 0;
        for (std::uint32_t i = 0; i < node.childCount; ++i) {
            const std::uint32_t child = node.firstChild + i;
            if (tree.nodes[child].bytes > 0) {
                pieces.push_back({static_cast<double>(tree.nodes[child].bytes), child, MapTile::Folder});
                weight += pieces.back().area;
            }
        }
        // A folder of files alone is its own files' tile.
        if (pieces.empty())
            continue;
        // Loose files get a tile only beside at least one child folder.
        if (const std::int64_t loose = looseBytes(tree, folder.node); loose > 0) {
            pieces.push_back({static_cast<double>(loose), folder.node, MapTile::Files});
            weight += pieces.back().area;
        }
        // Scales bytes to square pixels so that the pieces fill inner. For a 10 by 10 inner with
        // weights 40 and 10, the scale is 2, giving areas 80 and 20.
        const double scale = inner.width() * inner.height() / weight;
        for (Piece &piece : pieces)
            piece.area *= scale;
        // Stable, so pieces of equal area keep the tree's order.
        std::stable_sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.area > b.area; });
        // Depth stops rising at the uint16 maximum rather than wrapping to 0.
        const std::uint16_t depth =
            folder.depth == std::numeric_limits<std::uint16_t>::max() ? folder.depth : folder.depth + 1;
        // This folder's children will sit on the stack from here to the end.
        const std::size_t firstPending = pending.size();
        bool merged = false;
        squarify(pieces, inner, [&](const Piece &piece, const QRectF &rect) {
            // A dropped piece leaves its area to the parent, whose tile already covers it.
            if (rect.width() < options.smallest || rect.height() < options.smallest) {
                merged = true;
                return;
            }
            if (piece.kind == MapTile::Files)
                tiles.push_back({rect, piece.node, depth, MapTile::Files});
            else
                pending.push_back({piece.node, rect, depth});
        });
        // Overwrites the default, which early exits keep as true; here it is true only when some
        // piece was dropped.
        tiles[own].showsInside = merged;
        // The largest child comes off the stack first.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstPending), pending.end());
    }
    return tiles;
}
