/*
 * Collects, per pixel and channel, the sum of squared byte values, and per pixel how many images
 * covered it. With a TImageSum over the same images it then gives the covered average, a deviation
 * image scaled to 255 and a coverage image. The first add fixes the size. Past MaxImages both
 * buffers are dropped, and every output then returns null.
 */
#include "imaging/spread.h"

#include "imaging/average.h"
#include "imaging/pixels.h"
#include "model/exception.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace vek {

TImageSpread::TImageSpread(
    int width, int height, int count, std::vector<std::uint32_t> squares, std::vector<std::uint16_t> coverings)
    : Fsquares(std::move(squares)), Fcovering(std::move(coverings)), Fwidth(count > 0 ? width : 0),
      Fheight(count > 0 ? height : 0), Fcount(count)
{
    // When complete() does not hold, both vectors must be empty; a count of 0 also forces the size
    // to 0 x 0.
    const size_t pixels = complete() ? static_cast<size_t>(Fwidth) * static_cast<size_t>(Fheight) : 0;
    if (Fsquares.size() != 3 * pixels || Fcovering.size() != pixels)
        throw EvekException("The spread of the images does not match their size.");
}

void TImageSpread::add(const QImage& image, const std::uint8_t* coverage)
{
    if (Fcount > 0 && (image.width() != Fwidth || image.height() != Fheight))
        throw EvekException("The images to average differ in size: " + SizeText(Fwidth, Fheight) + " and "
            + SizeText(image.width(), image.height()) + " pixels.");
    // On a failed allocation both buffers are emptied and Fcount is left unchanged, so the object
    // stays consistent.
    if (Fcount == 0) {
        Fwidth = image.width();
        Fheight = image.height();
        const size_t pixels = static_cast<size_t>(Fwidth) * static_cast<size_t>(Fheight);
        try {
            Fsquares.assign(pixels * 3, 0);
            Fcovering.assign(pixels, 0);
        } catch (const std::bad_alloc&) {
            Fsquares = {};
            Fcovering = {};
            throw EvekException(
                "Not enough memory for the spread of images of " + SizeText(Fwidth, Fheight) + " pixels.");
        }
    }
    ++Fcount;
    // Once the buffers are dropped, later adds only count images and return at the next check.
    if (Fcount > MaxImages) {
        Fsquares = {};
        Fcovering = {};
    }
    if (Fcovering.empty())
        return;
    const QImage image24 = As24(image);
    const size_t width = static_cast<size_t>(Fwidth);
    for (int r = 0; r < Fheight; ++r) {
        const uchar* in = image24.constScanLine(r);
        std::uint32_t* squares = Fsquares.data() + static_cast<size_t>(r) * width * 3;
        std::uint16_t* covering = Fcovering.data() + static_cast<size_t>(r) * width;
        for (size_t b = 0; b < width * 3; ++b)
            squares[b] += std::uint32_t {in[b]} * in[b];
        // A mask has one byte per pixel, and any non-zero byte counts as covered. With no mask,
        // every pixel counts.
        if (coverage) {
            const std::uint8_t* mask = coverage + static_cast<size_t>(r) * width;
            for (size_t x = 0; x < width; ++x)
                covering[x] = static_cast<std::uint16_t>(covering[x] + (mask[x] != 0));
        } else {
            for (size_t x = 0; x < width; ++x)
                covering[x] = static_cast<std::uint16_t>(covering[x] + 1);
        }
    }
}

namespace {

// The byte sums of sum, checked against the spread's size and count.
const std::int32_t* sumsOf(const TImageSum& sum, int width, int height, int count)
{
    // The spread and the sums must come from the same images, or the variance below is
    // meaningless.
    if (sum.width() != width || sum.height() != height || sum.count() != count)
        throw EvekException("The sums of the images do not match their spread.");
    return sum.sums();
}

} // namespace

std::unique_ptr<QImage> TImageSpread::coveredAverage(const TImageSum& sum) const
{
    if (Fcovering.empty())
        return nullptr;
    const std::int32_t* sums = sumsOf(sum, Fwidth, Fheight, Fcount);
    auto result = std::make_unique<QImage>(NewImage24(Fwidth, Fheight));
    const size_t width = static_cast<size_t>(Fwidth);
    for (int r = 0; r < Fheight; ++r) {
        uchar* out = result->scanLine(r);
        const size_t p0 = static_cast<size_t>(r) * width;
        for (size_t x = 0; x < width; ++x) {
            // Each pixel is divided by its own cover count and truncated. Sums of 500 over n = 3
            // give 166. An uncovered pixel stays black.
            const std::int32_t n = Fcovering[p0 + x];
            for (size_t c = 0; c < 3; ++c)
                out[3 * x + c] = n > 0 ? static_cast<uchar>(sums[3 * (p0 + x) + c] / n) : 0;
        }
    }
    return result;
}

std::unique_ptr<QImage> TImageSpread::deviation(const TImageSum& sum, bool coveredOnly, double* scale) const
{
    if (Fcovering.empty())
        return nullptr;
    const std::int32_t* sums = sumsOf(sum, Fwidth, Fheight, Fcount);
    const size_t pixels = static_cast<size_t>(Fwidth) * static_cast<size_t>(Fheight);
    // n^2 times the variance, exact in integers: n * sum of squares - sum^2
    // stays below 2^63 for up to millions of images.
    auto scaledVariance = [&](size_t p, size_t c, std::int64_t n) {
        const std::int64_t s = sums[3 * p + c];
        return n * static_cast<std::int64_t>(Fsquares[3 * p + c]) - s * s;
    };
    // A first pass finds the largest deviation, so that the second can map it to 255.
    double largest = 0;
    for (size_t p = 0; p < pixels; ++p) {
        const std::int64_t n = coveredOnly ? Fcovering[p] : Fcount;
        if (n <= 0)
            continue;
        for (size_t c = 0; c < 3; ++c)
            largest = std::max(largest, std::sqrt(static_cast<double>(scaledVariance(p, c, n))) / n);
    }
    auto result = std::make_unique<QImage>(NewImage24(Fwidth, Fheight));
    // When every pixel has deviation 0, the factor stays 0 and the image is black, with a scale of
    // 0.
    const double factor = largest > 0 ? 255.0 / largest : 0.0;
    const size_t width = static_cast<size_t>(Fwidth);
    for (int r = 0; r < Fheight; ++r) {
        uchar* out = result->scanLine(r);
        for (size_t x = 0; x < width; ++x) {
            const size_t p = static_cast<size_t>(r) * width + x;
            const std::int64_t n = coveredOnly ? Fcovering[p] : Fcount;
            for (size_t c = 0; c < 3; ++c) {
                const double sd = n > 0 ? std::sqrt(static_cast<double>(scaledVariance(p, c, n))) / n : 0.0;
                out[3 * x + c] = static_cast<uchar>(std::min(255.0, std::nearbyint(sd * factor)));
            }
        }
    }
    // The deviation that one grey level stands for is stored in the image's text and optionally
    // returned.
    const double perLevel = largest / 255.0;
    result->setText(QString::fromLatin1(kDeviationScaleKey), QString::fromStdString(ScaleText(perLevel)));
    if (scale)
        *scale = perLevel;
    return result;
}

std::unique_ptr<QImage> TImageSpread::coverage() const
{
    if (Fcovering.empty())
        return nullptr;
    auto result = std::make_unique<QImage>(NewImage24(Fwidth, Fheight));
    const size_t width = static_cast<size_t>(Fwidth);
    for (int r = 0; r < Fheight; ++r) {
        uchar* out = result->scanLine(r);
        for (size_t x = 0; x < width; ++x) {
            const std::int32_t n = Fcovering[static_cast<size_t>(r) * width + x];
            // Fcount is at least 1 whenever the buffers exist. A pixel covered by 3 of 4 images
            // gets 191.25, rounded to 191.
            const auto grey = static_cast<uchar>(std::nearbyint(n * 255.0 / Fcount));
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = grey;
        }
    }
    result->setText(QString::fromLatin1(kCoverageImagesKey), QString::number(Fcount));
    return result;
}

std::string ScaleText(double scale)
{
    // Six significant digits, in 'g' form.
    return QString::number(scale, 'g', 6).toStdString(); // "." whatever the locale
}

} // namespace vek
