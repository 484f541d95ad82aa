#include "controls/BarSeries.h"

#include <stdexcept>
#include <string>

int TBarSeries::Count() const
{
    return static_cast<int>(FItems.size());
}

TBar *TBarSeries::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("bar list index out of bounds (" + std::to_string(index) + "), "
                                + std::to_string(Count()) + " bars");
    return FItems[static_cast<std::size_t>(index)];
}

void TBarSeries::Add(TBar *bar)
{
    FItems.push_back(bar);
}

void TBarSeries::Clear()
{
    FItems.clear();
}
