#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vek {

class TImageSum;

// What the unwarped images of a run spread over, gathered alongside their
// byte sums (TImageSum) one image at a time: per pixel and channel the sum of
// the squared bytes, and per pixel how many images cover it. An image that
// does not cover a pixel is black there, so the byte sums over all images are
// also the sums over the covering ones.
class TImageSpread {
public:
    // Squares are summed in 32 bits and coverage counted in 16, exact for
    // this many images; a run of more gathers no spread (complete() is false
    // and every image below is null).
    static constexpr int MaxImages = 65535;

    TImageSpread() = default;
    // A spread gathered elsewhere (the merge of a sharded run's partial
    // files): count images of width x height with the sums squares() and
    // coverings() give; both empty when the size has no pixels, count is 0
    // or above MaxImages.
    TImageSpread(
        int width, int height, int count, std::vector<std::uint32_t> squares, std::vector<std::uint16_t> coverings);

    // The first image sets the size; raises EvekException for an image of
    // another size. coverage holds one byte per pixel, row by row without
    // padding, non-zero where the image covers the pixel; null: every pixel.
    void add(const QImage& image, const std::uint8_t* coverage = nullptr);
    int count() const { return Fcount; }
    bool complete() const { return Fcount <= MaxImages; }
    int width() const { return Fwidth; }
    int height() const { return Fheight; }
    // How many images cover pixel (x, row r).
    int covering(int x, int r) const { return Fcovering[static_cast<size_t>(r) * Fwidth + x]; }
    // The sums of squared bytes, 3 per pixel, and the covering counts, 1 per
    // pixel, row by row without padding; null while there are none.
    const std::uint32_t* squares() const { return Fsquares.empty() ? nullptr : Fsquares.data(); }
    const std::uint16_t* coverings() const { return Fcovering.empty() ? nullptr : Fcovering.data(); }

    // Each byte is its sum divided by the number of images covering its
    // pixel (integer division, the fraction dropped, as the average drops
    // it), black where none covers. sum holds the byte sums of the same
    // images. Null when nothing of a size above zero was added.
    std::unique_ptr<QImage> coveredAverage(const TImageSum& sum) const;

    // The standard deviation (over n, not n - 1) of each pixel's channel
    // over all images (an image's black outside counts) or, when
    // coveredOnly, over the images that cover the pixel (black where none
    // does). Scaled so that the largest maps to 255; *scale receives the
    // standard deviation of one grey level (0 when every one is 0). Halves
    // round to even, as everywhere in the program.
    std::unique_ptr<QImage> deviation(const TImageSum& sum, bool coveredOnly, double* scale = nullptr) const;

    // Grey: the number of covering images times 255 over the number of
    // images, halves to even.
    std::unique_ptr<QImage> coverage() const;

    // The bytes the sums take for a frame of `pixels` pixels.
    static std::int64_t bytesFor(std::int64_t pixels)
    {
        return pixels * static_cast<std::int64_t>(3 * sizeof(std::uint32_t) + sizeof(std::uint16_t));
    }

private:
    std::vector<std::uint32_t> Fsquares;
    std::vector<std::uint16_t> Fcovering;
    int Fwidth = 0;
    int Fheight = 0;
    int Fcount = 0;
};

// The text keys the standard deviation and coverage images carry in their
// files (where the format has text).
inline constexpr const char* kDeviationScaleKey = "Standard deviation per grey level";
inline constexpr const char* kCoverageImagesKey = "Images";

// The scale as the files and the report write it: up to 6 significant
// digits, "." decimal.
std::string ScaleText(double scale);

} // namespace vek
