/*
 * Checks TImageSpread against per-pixel statistics recomputed in doubles from the same images and
 * masks. Each test adds every image to a TImageSum and a TImageSpread in step, and reads the
 * spread's results (covered average, deviation, coverage) with that sum passed in. The deviation
 * image is scaled so that its largest standard deviation becomes 255, and the scale per grey level
 * is reported beside it. The coverage image maps the share of images covering a pixel onto 0 to
 * 255. Further tests pin how halves round, the image-count limit and the refusal of mismatched
 * sizes and sums.
 */
#include "imagingtestutil.h"

#include "imaging/average.h"
#include "imaging/spread.h"

#include <cmath>
#include <random>

namespace {

using namespace vek;
using vektest::RandomImage;

// Images of odd width (rows are padded), each with a random coverage mask;
// black outside its mask, as the unwarping leaves them.
struct TStack {
    std::vector<QImage> images;
    std::vector<std::vector<std::uint8_t>> masks;
};

TStack RandomStack(int count, int width, int height, unsigned seed)
{
    TStack stack;
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        QImage image = RandomImage(width, height, seed + static_cast<unsigned>(i));
        std::vector<std::uint8_t> mask(static_cast<size_t>(width * height));
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x) {
                // the first column is never covered, the second always
                const bool covered = x == 1 || (x > 1 && random() % 3 != 0);
                // A covered pixel gets a random mask value from 1 to 255, so the spread must treat
                // any nonzero byte as covered rather than as a weight.
                mask[static_cast<size_t>(r * width + x)] = covered ? static_cast<std::uint8_t>(1 + random() % 255) : 0;
                // Blanks the pixel's three RGB bytes. At width 7 a row holds 21 bytes but its
                // scanline is padded to 24, so indexing by row stays correct.
                if (!covered)
                    std::memset(image.scanLine(r) + 3 * x, 0, 3);
            }
        stack.images.push_back(image);
        stack.masks.push_back(std::move(mask));
    }
    return stack;
}

int Byte(const QImage& image, int x, int r, int c) { return image.constScanLine(r)[3 * x + c]; }

TEST(Spread, MatchesAStraightforwardComputation)
{
    const int width = 7, height = 4;
    for (const int count : {1, 2, 5}) {
        // A different seed for each count gives each stack its own images and masks.
        const TStack stack = RandomStack(count, width, height, 17u * static_cast<unsigned>(count));
        TImageSum sum;
        TImageSpread spread;
        for (int i = 0; i < count; ++i) {
            sum.add(stack.images[static_cast<size_t>(i)]);
            spread.add(stack.images[static_cast<size_t>(i)], stack.masks[static_cast<size_t>(i)].data());
        }
        const auto covered = spread.coveredAverage(sum);
        const auto coverage = spread.coverage();
        ASSERT_TRUE(covered && coverage);
        EXPECT_EQ(coverage->text(QStringLiteral("Images")), QString::number(count));
        // With coveredOnly false every image counts, including the pixels that were blacked out.
        // With true, only the images whose mask covers the pixel count.
        for (const bool coveredOnly : {false, true}) {
            // the standard deviations by the book, in doubles
            std::vector<double> sds;
            double largest = 0;
            for (int r = 0; r < height; ++r)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c) {
                        double s = 0, n = 0;
                        for (int i = 0; i < count; ++i)
                            if (!coveredOnly
                                || stack.masks[static_cast<size_t>(i)][static_cast<size_t>(r * width + x)]) {
                                s += Byte(stack.images[static_cast<size_t>(i)], x, r, c);
                                ++n;
                            }
                        double v = 0;
                        for (int i = 0; i < count; ++i)
                            if (!coveredOnly || stack.masks[static_cast<size_t>(i)][static_cast<size_t>(r * width + x)])
                                v += std::pow(Byte(stack.images[static_cast<size_t>(i)], x, r, c) - s / n, 2);
                        // Population deviation, dividing by n. For bytes 0 and 3 the mean is 1.5,
                        // v is 4.5 and sd is 1.5. n is 0 only when coveredOnly is set and no mask
                        // covers the pixel, as in column 0; that gives 0.
                        const double sd = n > 0 ? std::sqrt(v / n) : 0.0;
                        sds.push_back(sd);
                        largest = std::max(largest, sd);
                    }
            double scale = -1;
            const auto sd = spread.deviation(sum, coveredOnly, &scale);
            ASSERT_TRUE(sd);
            // The scale is the deviation that one grey level of the output stands for, so the
            // largest deviation maps to 255.
            EXPECT_NEAR(scale, largest / 255, 1e-12);
            // The image's text carries the scale to six significant digits, so it is compared
            // after the same formatting.
            EXPECT_EQ(sd->text(QStringLiteral("Standard deviation per grey level")).toDouble(),
                QString::number(largest / 255, 'g', 6).toDouble());
            size_t k = 0;
            for (int r = 0; r < height; ++r)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c, ++k) {
                        // Each byte is its deviation over the largest, times 255. The 0.5
                        // tolerance allows rounding to the nearest byte, and an image without
                        // spread expects 0.
                        const double expected = largest > 0 ? sds[k] * 255 / largest : 0;
                        EXPECT_LE(std::fabs(Byte(*sd, x, r, c) - expected), 0.5 + 1e-9)
                            << count << coveredOnly << " " << x << "," << r;
                    }
        }
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x) {
                int n = 0;
                for (int i = 0; i < count; ++i)
                    n += stack.masks[static_cast<size_t>(i)][static_cast<size_t>(r * width + x)] != 0;
                EXPECT_EQ(spread.covering(x, r), n);
                // Nearest byte of the covering share, e.g. 2 of 5 images gives 102.
                EXPECT_EQ(Byte(*coverage, x, r, 0), static_cast<int>(std::nearbyint(n * 255.0 / count)));
                for (int c = 0; c < 3; ++c) {
                    int s = 0;
                    for (int i = 0; i < count; ++i)
                        s += Byte(stack.images[static_cast<size_t>(i)], x, r, c);
                    // Uncovered pixels were blacked out, so s sums only the covering images. The
                    // average is their integer quotient, e.g. 7 over 2 gives 3.
                    EXPECT_EQ(Byte(*covered, x, r, c), n > 0 ? s / n : 0) << x << "," << r;
                }
            }
        // the first column is covered by none, the second by all
        EXPECT_EQ(Byte(*coverage, 0, 0, 0), 0);
        EXPECT_EQ(Byte(*coverage, 1, 0, 0), 255);
    }
}

TEST(Spread, FullCoverageGivesThePlainAverageAndHalvesRoundToEven)
{
    // two images of bytes 0 and 3 everywhere: a standard deviation of 1.5
    // everywhere, and the plain average 3 div 2
    QImage a(3, 2, QImage::Format_RGB888), b(3, 2, QImage::Format_RGB888);
    a.fill(QColor(0, 0, 0));
    b.fill(QColor(3, 3, 3));
    TImageSum sum;
    TImageSpread spread;
    for (const QImage* image : {&a, &b}) {
        sum.add(*image);
        spread.add(*image);
    }
    // Without a mask every pixel counts as covered, so the covered average equals the plain
    // average of the sum.
    EXPECT_EQ(*spread.coveredAverage(sum), *sum.average(sum.count()));
    double scale = 0;
    const auto sd = spread.deviation(sum, false, &scale);
    EXPECT_DOUBLE_EQ(scale, 1.5 / 255);
    EXPECT_EQ(Byte(*sd, 1, 1, 2), 255);

    // a pixel covered by 1 image of 2 is 127.5, to 128
    TImageSpread half;
    // Row-major 3 x 2 mask: pixel (1, 0) is left uncovered in the second image, pixel (0, 0) is
    // covered by both.
    const std::vector<std::uint8_t> mask {1, 0, 1, 0, 1, 0};
    half.add(a);
    half.add(a, mask.data());
    const auto coverage = half.coverage();
    EXPECT_EQ(Byte(*coverage, 0, 0, 0), 255);
    // 127.5 goes to 128, the even neighbour.
    EXPECT_EQ(Byte(*coverage, 1, 0, 0), 128);

    // no spread at all: black, and a scale of 0
    TImageSum flatSum;
    flatSum.add(a);
    TImageSpread flat;
    flat.add(a);
    // A single image has zero deviation everywhere: the result is black and the scale is 0, with
    // no division by the zero maximum.
    EXPECT_EQ(Byte(*flat.deviation(flatSum, true, &scale), 0, 0, 0), 0);
    EXPECT_EQ(scale, 0);
}

TEST(Spread, ExactUpToItsLargestRunAndAbsentBeyond)
{
    // the most images it counts, every byte 255 in one pixel of half of them
    // and 0 elsewhere: the squares reach 32,767 x 255^2 and the counts 65,535
    QImage white(1, 1, QImage::Format_RGB888), black(1, 1, QImage::Format_RGB888);
    white.fill(QColor(255, 255, 255));
    black.fill(QColor(0, 0, 0));
    TImageSum sum;
    TImageSpread spread;
    // Odd indices take white, so 32,767 of the 65,535 images are white.
    for (int i = 0; i < TImageSpread::MaxImages; ++i) {
        const QImage& image = i % 2 ? white : black;
        sum.add(image);
        spread.add(image);
    }
    ASSERT_TRUE(spread.complete());
    EXPECT_EQ(Byte(*spread.coverage(), 0, 0, 0), 255);
    double scale = 0;
    spread.deviation(sum, true, &scale);
    // n^2 var = n * 32767 * 255^2 - (32767 * 255)^2, over n = 65535
    const double n = TImageSpread::MaxImages, k = 32767;
    // n² var = n Σx² − (Σx)² with Σx = 32767 · 255 and Σx² = 32767 · 255²; the square root over n
    // gives the deviation.
    EXPECT_NEAR(scale, std::sqrt(n * k * 255 * 255 - k * k * 255 * 255) / n / 255, 1e-12);

    // One image past MaxImages: the spread stops reporting results instead of giving inexact ones.
    sum.add(black);
    spread.add(black);
    EXPECT_FALSE(spread.complete());
    EXPECT_FALSE(spread.coverage());
    EXPECT_FALSE(spread.deviation(sum, false));
    EXPECT_FALSE(spread.coveredAverage(sum));
}

TEST(Spread, RefusesImagesOfAnotherSizeAndSumsOfOtherImages)
{
    TImageSpread spread;
    spread.add(RandomImage(4, 3, 1));
    // An image of another size than the first one added throws.
    EXPECT_THROW(spread.add(RandomImage(3, 4, 2)), EvekException);
    TImageSum sum;
    sum.add(RandomImage(4, 3, 1));
    sum.add(RandomImage(4, 3, 2));
    // The sum holds two images against the spread's one. Combining the two is refused with an
    // exception.
    EXPECT_THROW(spread.coverage() && spread.deviation(sum, false), EvekException);
    // A spread with no images gives no coverage.
    EXPECT_FALSE(TImageSpread().coverage());
}

} // namespace
