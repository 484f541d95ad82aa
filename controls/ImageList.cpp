/*
 * Holds images of one size in a vector in the order they were added, so an image's index is its
 * position.
 */
#include "controls/ImageList.h"

#include <stdexcept>
#include <string>

TImageList::TImageList(int width, int height)
    : m_size(width, height)
{
}

int TImageList::Add(const QImage &image)
{
    // Width and height must both match; on a mismatch it throws before anything is added.
    if (image.size() != m_size)
        throw std::invalid_argument("image list: an image of " + std::to_string(image.width()) + " x "
                                    + std::to_string(image.height()) + " pixels does not fit a list of "
                                    + std::to_string(m_size.width()) + " x "
                                    + std::to_string(m_size.height()));
    m_images.push_back(image);
    // The first image added gets index 0.
    return Count() - 1;
}

int TImageList::Count() const
{
    return static_cast<int>(m_images.size());
}

bool TImageList::GetBitmap(int index, QImage &out) const
{
    if (index < 0 || index >= Count())
        return false;
    out = m_images[static_cast<std::size_t>(index)];
    return true;
}
