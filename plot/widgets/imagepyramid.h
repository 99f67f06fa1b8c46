#pragma once

#include <QImage>

#include <vector>

namespace vek {

// Halved copies of an image, made when a zoom first needs them, so that a
// photograph of tens of megapixels is drawn small from a copy of about the
// size shown rather than sampled from the whole image on every paint.
class TImagePyramid {
public:
    // Forgets the copies of the previous image; the image is shared, not
    // copied.
    void setImage(const QImage& image);
    const QImage& image() const { return FImage; }

    // The copy to draw at `zoom` (pixels shown per image pixel): the image
    // itself from 1/2 upwards, else the smallest halving still at least as
    // large as what is shown.
    const QImage& levelFor(double zoom);
    int levelsMade() const { return static_cast<int>(FLevels.size()); }

    // An image of half the width and height (at least 1), each pixel the
    // mean of a 2 x 2 block.
    static QImage halve(const QImage& image);

private:
    QImage FImage;
    std::vector<QImage> FLevels; // FLevels[k] is halved k + 1 times
};

} // namespace vek
