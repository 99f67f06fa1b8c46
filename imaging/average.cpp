#include "imaging/average.h"

#include "imaging/pictures.h"
#include "imaging/pixels.h"
#include "model/exception.h"

#include <algorithm>

namespace vek {

void TImageSum::add(const QImage& image)
{
    if (Fcount > 0 && (image.width() != Fwidth || image.height() != Fheight))
        throw EvekException("The images to average differ in size: " + SizeText(Fwidth, Fheight) + " and "
            + SizeText(image.width(), image.height()) + " pixels.");
    if (Fcount == 0) {
        Fwidth = image.width();
        Fheight = image.height();
        Fsum.assign(static_cast<size_t>(Fwidth) * 3 * static_cast<size_t>(Fheight), 0);
    }
    ++Fcount;
    if (Fsum.empty())
        return;
    const QImage image24 = As24(image);
    const size_t rowBytes = static_cast<size_t>(Fwidth) * 3;
    for (int r = 0; r < Fheight; ++r) {
        const uchar* in = image24.constScanLine(r);
        std::int32_t* sum = Fsum.data() + static_cast<size_t>(r) * rowBytes;
        for (size_t b = 0; b < rowBytes; ++b)
            sum[b] += in[b];
    }
}

std::unique_ptr<QImage> TImageSum::average(int divisor) const
{
    if (Fsum.empty() || divisor <= 0)
        return nullptr;
    auto result = std::make_unique<QImage>(NewImage24(Fwidth, Fheight));
    const size_t rowBytes = static_cast<size_t>(Fwidth) * 3;
    for (int r = 0; r < Fheight; ++r) {
        uchar* out = result->scanLine(r);
        const std::int32_t* sum = Fsum.data() + static_cast<size_t>(r) * rowBytes;
        for (size_t b = 0; b < rowBytes; ++b)
            out[b] = static_cast<uchar>(sum[b] / divisor);
    }
    return result;
}

std::unique_ptr<QImage> AverageImages(const TPicturesList& pictures, const TUnwarpControl& control)
{
    std::vector<QImage> images; // shallow copies, 24-bit
    for (int i = 0; i < pictures.Count(); ++i) {
        const QImage* p = pictures[i];
        if (!p)
            continue;
        if (!images.empty() && p->size() != images.front().size())
            throw EvekException(
                "The images to average differ in size: " + SizeText(images.front().width(), images.front().height())
                + " and " + SizeText(p->width(), p->height()) + " pixels.");
        images.push_back(As24(*p));
        if (images.size() == 1 && (p->width() <= 0 || p->height() <= 0))
            return nullptr;
    }
    if (images.empty())
        return nullptr;

    const int width = images.front().width();
    const int height = images.front().height();
    const auto count = static_cast<std::int32_t>(images.size());
    std::vector<const uchar*> bits;
    for (const QImage& image : images)
        bits.push_back(image.constBits());
    const qsizetype inBytesPerLine = images.front().bytesPerLine();
    auto result = std::make_unique<QImage>(NewImage24(width, height));
    uchar* const outBits = result->bits();
    const qsizetype outBytesPerLine = result->bytesPerLine();

    // Bands of rows whose sums stay in the cache while every image is added.
    constexpr int BandRows = 8;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const int bands = (height + BandRows - 1) / BandRows;
    auto band = [&](int k) {
        const int r0 = k * BandRows;
        const int r1 = std::min(height, r0 + BandRows);
        std::vector<std::int32_t> sums(rowBytes * static_cast<size_t>(r1 - r0), 0);
        for (const uchar* in : bits)
            for (int r = r0; r < r1; ++r) {
                const uchar* src = in + r * inBytesPerLine;
                std::int32_t* sum = sums.data() + static_cast<size_t>(r - r0) * rowBytes;
                for (size_t b = 0; b < rowBytes; ++b)
                    sum[b] += src[b];
            }
        for (int r = r0; r < r1; ++r) {
            uchar* out = outBits + r * outBytesPerLine;
            const std::int32_t* sum = sums.data() + static_cast<size_t>(r - r0) * rowBytes;
            for (size_t b = 0; b < rowBytes; ++b)
                out[b] = static_cast<uchar>(sum[b] / count);
        }
    };
    ParallelFor(bands, control.threads, band,
        [&](int done) { TickControl(control, std::min(height, done * BandRows), height); });
    if (control.progress)
        control.progress(height, height);
    return result;
}

} // namespace vek
