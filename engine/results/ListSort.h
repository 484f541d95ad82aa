#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// The classic list quicksort: not stable, and the order it leaves equal items in is part of
// what users see (bars of equal size), so it must stay exactly this algorithm.
// compare(a, b) < 0 puts a before b.
template <class T, class Compare>
void listQuickSort(std::vector<T> &items, Compare compare)
{
    if (items.empty())
        return;
    auto sort = [&](auto &self, std::ptrdiff_t low, std::ptrdiff_t high) -> void {
        std::ptrdiff_t i;
        do {
            i = low;
            std::ptrdiff_t j = high;
            const T pivot = items[static_cast<std::size_t>((low + high) / 2)];
            do {
                while (compare(items[static_cast<std::size_t>(i)], pivot) < 0)
                    ++i;
                while (compare(items[static_cast<std::size_t>(j)], pivot) > 0)
                    --j;
                if (i <= j) {
                    std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (low < j)
                self(self, low, j);
            low = i;
        } while (i < high);
    };
    sort(sort, 0, static_cast<std::ptrdiff_t>(items.size()) - 1);
}
