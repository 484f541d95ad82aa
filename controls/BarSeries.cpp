/*
 * Keeps bar pointers in a vector without owning them; Items checks bounds before indexing.
 */
#include "controls/BarSeries.h"

#include <stdexcept>
#include <string>

int TBarSeries::Count() const
{
    return static_cast<int>(m_items.size());
}

TBar *TBarSeries::Items(int index) const
{
    // Index 5 with three bars throws, and the message names both 5 and 3.
    if (index < 0 || index >= Count())
        throw std::out_of_range("bar list index out of bounds (" + std::to_string(index) + "), "
                                + std::to_string(Count()) + " bars");
    return m_items[static_cast<std::size_t>(index)];
}

void TBarSeries::Add(TBar *bar)
{
    m_items.push_back(bar);
}

void TBarSeries::Clear()
{
    m_items.clear();
}
