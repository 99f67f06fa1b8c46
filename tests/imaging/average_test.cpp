/*
 * Checks that averaging a list of images gives the byte-wise integer mean, both through
 * AverageImages and through a TImageSum fed one image at a time. BothAverages runs the two paths
 * on the same list, so each expectation covers both. Empty entries are skipped and not counted. A
 * list with no usable image gives null, and images of different sizes give an error.
 */
#include "imagingtestutil.h"

#include "imaging/average.h"
#include "imaging/pictures.h"

namespace {

using namespace vek;
using vektest::FirstDifference;
using vektest::RandomImage;

// An image of odd width (rows are padded) whose every byte is value.
std::unique_ptr<QImage> Filled(int value, int width = 5, int height = 3)
{
    // With width 5, a row holds 15 bytes of RGB888 data, which Qt pads to 16 because scan lines
    // are 32-bit aligned, so averaging must cope with row padding.
    auto image = std::make_unique<QImage>(width, height, QImage::Format_RGB888);
    image->fill(QColor(value, value, value));
    return image;
}

// Both ways of averaging: the whole list at once and one image at a time.
std::vector<std::unique_ptr<QImage>> BothAverages(const TPicturesList& list)
{
    std::vector<std::unique_ptr<QImage>> results;
    TUnwarpControl control;
    control.threads = 2;
    results.push_back(AverageImages(list, control));
    TImageSum sum;
    for (int i = 0; i < list.Count(); ++i)
        if (list.HasImage(i))
            sum.add(list.get(i));
    // The divisor is the number of images added, not the number of list entries: for {-1, 200, -1,
    // 101, -1} it is 2, so 301 div 2 gives 150.
    results.push_back(sum.average(sum.count()));
    return results;
}

TEST(Average, IntegerDivisionByTheNumberOfImages)
{
    // In {255, 255, 255, 254} the sum of 1019 exceeds a byte, so both paths must sum wider than 8
    // bits before the division 1019 div 4 = 254.
    struct Case {
        std::vector<int> bytes; // -1: an empty entry
        int expected;
    } cases[] = {
        {{10, 11, 12}, 11},
        {{10, 10, 11}, 10}, // 31 div 3
        {{-1, 200, -1, 101, -1}, 150}, // five entries, two images: 301 div 2
        {{255, 255, 255, 254}, 254},
    };
    for (const Case& c : cases) {
        TPicturesList list;
        for (int b : c.bytes)
            list.Add(b < 0 ? nullptr : Filled(b));
        for (const auto& average : BothAverages(list)) {
            ASSERT_TRUE(average);
            EXPECT_EQ(average->size(), QSize(5, 3));
            EXPECT_EQ(FirstDifference(*average, *Filled(c.expected)), "") << c.expected;
        }
    }
}

TEST(Average, SingleImageComesBackByteForByte)
{
    TPicturesList list;
    list.Add(nullptr);
    // Index 1 follows an empty entry. A width of 37 gives 111 bytes per row, padded to 112, and
    // one image must come back unchanged.
    list.Add(std::make_unique<QImage>(RandomImage(37, 19, 9)));
    for (const auto& average : BothAverages(list))
        EXPECT_EQ(FirstDifference(*average, list.get(1)), "");
}

TEST(Average, NothingToAverageAndMismatchedSizes)
{
    // An empty list, a list of only a null entry, and a list holding a null QImage all give
    // nullptr.
    TPicturesList empty;
    empty.Add(nullptr);
    EXPECT_EQ(AverageImages(empty), nullptr);
    EXPECT_EQ(AverageImages(TPicturesList()), nullptr);
    TPicturesList zero;
    zero.Add(std::make_unique<QImage>());
    EXPECT_EQ(AverageImages(zero), nullptr);

    TPicturesList mixed;
    mixed.Add(Filled(1));
    mixed.Add(Filled(1, 6, 3));
    const std::string message = "The images to average differ in size: 5 x 3 and 6 x 3 pixels.";
    EXPECT_EQ(vektest::ErrorText([&] { AverageImages(mixed); }), message);
    TImageSum sum;
    // TImageSum reports the mismatch when the second image is added, with the same text as
    // AverageImages.
    sum.add(mixed.get(0));
    EXPECT_EQ(vektest::ErrorText([&] { sum.add(mixed.get(1)); }), message);
}

} // namespace
