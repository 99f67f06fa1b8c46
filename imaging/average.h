#pragma once

#include "imaging/workers.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

namespace vek {

class TPicturesList;

// Sums of 24-bit images of one size, byte by byte in 32-bit integers, for
// averaging images made one at a time (each can go once it is added).
class TImageSum {
public:
    TImageSum() = default;
    // Sums made elsewhere (the merge of a sharded run's partial files): count
    // images of width x height, the sums as sums() gives them (empty when
    // the size has no pixels or count is 0).
    TImageSum(int width, int height, int count, std::vector<std::int32_t> sums);

    // The first image sets the size; raises EvekException for an image of
    // another size. Images of another format are converted to 24 bits first.
    void add(const QImage& image);
    int count() const { return Fcount; }
    int width() const { return Fwidth; }
    int height() const { return Fheight; }
    // The sums, row by row without padding, 3 per pixel; null before an image
    // of a size above zero.
    const std::int32_t* sums() const { return Fsum.empty() ? nullptr : Fsum.data(); }
    // Each byte is its sum divided by divisor (integer division, the fraction
    // dropped). Null when nothing of a size above zero was added or divisor
    // is not positive. progress counts output rows; a stop raises
    // EvekStopped.
    std::unique_ptr<QImage> average(int divisor, const TUnwarpControl& control = {}) const;
    // The bytes the sums take.
    std::int64_t bytes() const { return static_cast<std::int64_t>(Fsum.size() * sizeof(std::int32_t)); }

private:
    std::vector<std::int32_t> Fsum;
    int Fwidth = 0;
    int Fheight = 0;
    int Fcount = 0;
};

// The average of the images of the list: byte sums over the entries that
// hold an image, divided by their number (integer division). Null when the
// list holds no image or the first image has no pixels. Raises EvekException
// for images of different sizes. The images are read one at a time (those
// spilled out of memory are read back one by one); window messages run after
// each; progress counts output rows. A stop raises EvekStopped.
std::unique_ptr<QImage> AverageImages(const TPicturesList& pictures, const TUnwarpControl& control = {});

} // namespace vek
