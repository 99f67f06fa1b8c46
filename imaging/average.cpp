/*
 * Averages 24-bit images through running byte sums. TImageSum starts without a size; add takes the
 * size from the first image and adds each later image's bytes to one 32-bit sum per byte, and
 * average divides every sum and fills the output rows in bands spread over threads. AverageImages
 * walks a pictures list, adds every entry that holds an image and divides by their count.
 */
#include "imaging/average.h"

#include "imaging/pictures.h"
#include "imaging/pixels.h"
#include "model/exception.h"

#include <algorithm>
#include <utility>

namespace vek {

// With count 0 the size is taken as 0 x 0, so the sums must then be empty; otherwise there must be
// width * 3 * height of them, 24 for 4 x 2 pixels.
TImageSum::TImageSum(int width, int height, int count, std::vector<std::int32_t> sums)
    : Fsum(std::move(sums)), Fwidth(count > 0 ? width : 0), Fheight(count > 0 ? height : 0), Fcount(count)
{
    if (Fsum.size() != static_cast<size_t>(Fwidth) * 3 * static_cast<size_t>(Fheight))
        throw EvekException("The sums of the images do not match their size.");
}

void TImageSum::add(const QImage& image)
{
    // The size check applies from the second image on; the first one sets the size.
    if (Fcount > 0 && (image.width() != Fwidth || image.height() != Fheight))
        throw EvekException("The images to average differ in size: " + SizeText(Fwidth, Fheight) + " and "
            + SizeText(image.width(), image.height()) + " pixels.");
    if (Fcount == 0) {
        Fwidth = image.width();
        Fheight = image.height();
        // The first image allocates the sums, all zero.
        Fsum.assign(static_cast<size_t>(Fwidth) * 3 * static_cast<size_t>(Fheight), 0);
    }
    ++Fcount;
    // An image without pixels is counted but leaves nothing to add.
    if (Fsum.empty())
        return;
    // Rows are read through constScanLine because the image's rows may carry padding, while the
    // sums hold rows of exactly width * 3 bytes.
    const QImage image24 = As24(image);
    const size_t rowBytes = static_cast<size_t>(Fwidth) * 3;
    for (int r = 0; r < Fheight; ++r) {
        const uchar* in = image24.constScanLine(r);
        std::int32_t* sum = Fsum.data() + static_cast<size_t>(r) * rowBytes;
        for (size_t b = 0; b < rowBytes; ++b)
            sum[b] += in[b];
    }
}

std::unique_ptr<QImage> TImageSum::average(int divisor, const TUnwarpControl& control) const
{
    if (Fsum.empty() || divisor <= 0)
        return nullptr;
    // Output rows are reached through bytesPerLine, which may exceed width * 3.
    auto result = std::make_unique<QImage>(NewImage24(Fwidth, Fheight));
    uchar* const outBits = result->bits();
    const qsizetype outBytesPerLine = result->bytesPerLine();
    const size_t rowBytes = static_cast<size_t>(Fwidth) * 3;
    constexpr int BandRows = 8;
    // Bands of 8 rows: a height of 20 gives 3 bands, the last of 4 rows. Each band writes rows of
    // its own, so the threads never write the same bytes.
    const int bands = (Fheight + BandRows - 1) / BandRows;
    // Progress reports bands done times 8 rows, capped at the height.
    ParallelFor(
        bands, control.threads,
        [&](int k) {
            for (int r = k * BandRows; r < std::min(Fheight, (k + 1) * BandRows); ++r) {
                uchar* out = outBits + r * outBytesPerLine;
                const std::int32_t* sum = Fsum.data() + static_cast<size_t>(r) * rowBytes;
                for (size_t b = 0; b < rowBytes; ++b)
                    out[b] = static_cast<uchar>(sum[b] / divisor);
            }
        },
        [&](int done) { TickControl(control, std::min(Fheight, done * BandRows), Fheight); }, control.stop);
    // The end is reported as all rows done, whatever the last band reported.
    if (control.progress)
        control.progress(Fheight, Fheight);
    return result;
}

std::unique_ptr<QImage> AverageImages(const TPicturesList& pictures, const TUnwarpControl& control)
{
    TImageSum sum;
    for (int i = 0; i < pictures.Count(); ++i) {
        // A stop is checked before each picture, so reading stops between images.
        if (control.stopRequested())
            throw EvekStopped();
        if (pictures.HasImage(i)) {
            const QImage image = pictures.get(i);
            // Only a first image without pixels gives null; a later one differs in size from the
            // first and raises in add.
            if (sum.count() == 0 && (image.width() <= 0 || image.height() <= 0))
                return nullptr;
            sum.add(image);
        }
    }
    // The divisor is the number of images added.
    return sum.average(sum.count(), control);
}

} // namespace vek
