#include "controls/ImageList.h"

#include <stdexcept>
#include <string>

TImageList::TImageList(int width, int height)
    : FSize(width, height)
{
}

int TImageList::Add(const QImage &image)
{
    if (image.size() != FSize)
        throw std::invalid_argument("image list: an image of " + std::to_string(image.width()) + " x "
                                    + std::to_string(image.height()) + " pixels does not fit a list of "
                                    + std::to_string(FSize.width()) + " x "
                                    + std::to_string(FSize.height()));
    FImages.push_back(image);
    return Count() - 1;
}

int TImageList::Count() const
{
    return static_cast<int>(FImages.size());
}

bool TImageList::GetBitmap(int index, QImage &out) const
{
    if (index < 0 || index >= Count())
        return false;
    out = FImages[static_cast<std::size_t>(index)];
    return true;
}
