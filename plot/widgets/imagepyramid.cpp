/*
 * Makes and keeps halved copies of an image for drawing it small. halve converts any format that
 * bytesPerPixel does not list to 32-bit RGB, premultiplied when the image has alpha. It then
 * averages each 2 × 2 block byte by byte in halveRows. levelFor builds the copies in FLevels on
 * demand, each from the one before, and setImage drops them all.
 */
#include "plot/widgets/imagepyramid.h"

#include <cmath>
#include <cstdint>

namespace vek {

namespace {

// Formats whose pixels are bytes of equal weight, averaged channel by
// channel; others are converted first.
int bytesPerPixel(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return 4;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
        return 3;
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return 1;
    default:
        return 0;
    }
}

template <int B> void halveRows(const QImage& src, QImage& dst)
{
    const int w = dst.width(), h = dst.height();
    // A source one pixel wide or tall still gives a destination of 1, so the missing neighbour is
    // the same pixel again instead of a read past the row or the image.
    const bool oneColumn = src.width() == 1, oneRow = src.height() == 1;
    for (int y = 0; y < h; ++y) {
        const uchar* a = src.constScanLine(2 * y);
        const uchar* b = oneRow ? a : src.constScanLine(2 * y + 1);
        uchar* out = dst.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int i = 2 * x * B, j = oneColumn ? i : i + B;
            // The + 2 rounds to nearest: bytes 1, 2, 2, 2 sum to 7 and (7 + 2) >> 2 = 2, where 7 /
            // 4 is 1.75. An odd last column or row of the source is dropped, since w and h are
            // rounded down.
            for (int c = 0; c < B; ++c)
                out[x * B + c] = static_cast<uchar>((a[i + c] + a[j + c] + b[i + c] + b[j + c] + 2) >> 2);
        }
    }
}

} // namespace

QImage TImagePyramid::halve(const QImage& image)
{
    if (image.isNull())
        return {};
    QImage src = image;
    if (bytesPerPixel(src.format()) == 0)
        src = src.convertToFormat(src.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QImage dst(std::max(1, src.width() / 2), std::max(1, src.height() / 2), src.format());
    switch (bytesPerPixel(src.format())) {
    case 4:
        halveRows<4>(src, dst);
        break;
    case 3:
        halveRows<3>(src, dst);
        break;
    default:
        halveRows<1>(src, dst);
        break;
    }
    return dst;
}

void TImagePyramid::setImage(const QImage& image)
{
    FImage = image;
    FLevels.clear();
}

const QImage& TImagePyramid::levelFor(double zoom)
{
    // A NaN zoom fails the comparison and also gets the image itself.
    if (!(zoom < 0.5) || FImage.isNull())
        return FImage;
    // Level k is 2^-k of the image: the largest k with 2^-k >= zoom.
    const int wanted = static_cast<int>(std::floor(std::log2(1 / zoom)));
    while (static_cast<int>(FLevels.size()) < wanted) {
        const QImage& last = FLevels.empty() ? FImage : FLevels.back();
        if (last.width() == 1 && last.height() == 1)
            break;
        // halve(last) is complete before push_back can move the elements that last refers to.
        FLevels.push_back(halve(last));
    }
    // If halving stopped at 1 × 1 before reaching k, the last copy made is returned.
    return FLevels.empty() ? FImage : FLevels[static_cast<size_t>(std::min<int>(wanted, FLevels.size()) - 1)];
}

} // namespace vek
