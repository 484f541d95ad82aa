#pragma once

#include <QImage>
#include <QSize>

#include <vector>

// A list of images that all have one size, addressed by index; the bar graph takes its bar
// gradient from one.
class TImageList
{
public:
    TImageList(int width, int height);

    // Appends a copy and returns its index. Throws std::invalid_argument when the image's size
    // is not the list's.
    int Add(const QImage &image);

    int Count() const;

    // Copies image number index into out; false, leaving out alone, when there is no such image.
    bool GetBitmap(int index, QImage &out) const;

private:
    QSize m_size;
    std::vector<QImage> m_images;
};
