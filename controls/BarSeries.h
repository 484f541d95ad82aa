#pragma once

#include <vector>

class TBar;

// The graph's bars in display order. It does not own them: the graph does.
class TBarSeries
{
public:
    int Count() const;

    // The bar at index. Throws std::out_of_range for an index outside 0 .. Count() - 1.
    TBar *Items(int index) const;
    TBar *operator[](int index) const { return Items(index); }

    void Add(TBar *bar);
    void Clear();

    // The list itself, so that the owner can reorder the bars in place.
    std::vector<TBar *> &items() { return m_items; }
    const std::vector<TBar *> &items() const { return m_items; }

private:
    std::vector<TBar *> m_items;
};
