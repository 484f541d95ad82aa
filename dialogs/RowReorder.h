#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Sorts rows stably by before, moving each row once, and returns the new position of the row at
// each old one, for a model to move its persistent indexes along.
template <typename Row, typename Before>
std::vector<int> stableReorder(std::vector<Row> &rows, Before before)
{
    std::vector<std::size_t> positions(rows.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return before(rows[a], rows[b]); });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    std::vector<int> newRowOf(rows.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        newRowOf[positions[i]] = static_cast<int>(i);
        sorted.push_back(std::move(rows[positions[i]]));
    }
    rows = std::move(sorted);
    return newRowOf;
}
