#pragma once

#include "imaging/workers.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vek {

class TSpecimen;
class TPicturesList;
struct TShapeVariation;

// The average image morphed to other shapes: the photographs along a
// component of shape variation and at the mean shape of a group.
//
// Configurations here are in image pixels, in the frame of the average
// image (origin at the bottom left), as ShapeInConsensusFrame
// (numerics/shapevariation.h) places them.

// The average image warped from the consensus to `shape`, with the
// thin-plate spline and the nearest-pixel sampling of target estimation: the
// spline of the shape (ComputeLMatrix) maps each pixel of the result onto
// the consensus in the average, whose nearest pixel it takes (black
// outside). The result has the average's size, 24 bits. A shape equal to the
// consensus gives the average itself, byte for byte (the spline would be the
// identity only up to rounding, so it is not worked out). The same image
// whatever the number of threads.
QImage MorphImage(
    const QImage& average, const TSpecimen& consensus, const TSpecimen& shape, const TUnwarpControl& control = {});

// A preview for a slider: the average reduced once to fit maxSide pixels
// (never enlarged), and each frame warped from it with a spline set up for
// that frame's shape, on the calling thread unless told otherwise.
class TMorphPreview {
public:
    TMorphPreview(const QImage& average, const TSpecimen& consensus, int maxSide = 400);
    ~TMorphPreview();
    TMorphPreview(const TMorphPreview&) = delete;
    TMorphPreview& operator=(const TMorphPreview&) = delete;

    // The reduced average (the frame at the consensus) and its size.
    const QImage& reduced() const { return FReduced; }
    QSize size() const { return FReduced.size(); }
    // The reduced average warped to `shape` (in the pixels of the full
    // average): the frame MorphImage makes, made smaller.
    QImage frame(const TSpecimen& shape, unsigned threads = 1) const;
    // A point of the full average in the reduced image's pixels.
    void reduce(const double in[2], double out[2]) const;

private:
    std::unique_ptr<TSpecimen> reducedCopy(const TSpecimen& s) const;

    QImage FReduced;
    std::unique_ptr<TSpecimen> FConsensus; // full pixels
    std::unique_ptr<TSpecimen> FReducedConsensus;
    double FScaleX = 1;
    double FScaleY = 1;
};

// The morph along a component as an animated GIF.
struct TMorphGif {
    int Frames = 21; // odd: the middle frame is the consensus
    double Sds = 2; // the ends, in standard deviations
    int DelayCs = 10; // hundredths of a second per frame
};

// Writes `Frames` frames from -Sds to +Sds standard deviations along
// component `component` (1-based) of pca, each the average morphed to the
// shape there (ShapeInConsensusFrame of consensus), as a GIF that plays in a
// loop, through a temporary file and a rename. One palette serves every
// frame: every frame is the average resampled (and black where it reaches
// beyond it), so it is made from the average: its own colours when they are
// 255 or fewer, else 255 by median cut refined by k-means, with black beside
// them. Beyond an exact palette, pixels take their colour through an ordered
// (Bayer) dither, which depends on the pixel's position only: what does not
// move from frame to frame stays the same, where error diffusion would make
// still parts shimmer, and each frame stores only the box where it changed.
// The same bytes whatever the number of threads; control's progress counts
// frames. Raises EvekException for an even or too small a number of frames,
// "Cannot write <file>: <reason>" for the rest; a stop raises EvekStopped.
// A failure or a stop leaves an old file of the name as it was.
void SaveMorphGif(const std::string& path, const QImage& average, const TSpecimen& consensus,
    const TShapeVariation& pca, int component, const TMorphGif& options, const TUnwarpControl& control = {});

// The GIF of any frames of one size, with the palette made from paletteSource
// as above; frame(i) gives frame i of count. For tests and other animations.
void SaveAnimatedGif(const std::string& path, const QImage& paletteSource, int count,
    const std::function<QImage(int)>& frame, int delayCs, const TUnwarpControl& control = {});

// The averages of the unwarped images of each group, gathered as a run
// delivers them (TUnwarpRun::deliver, from any thread): integer sums, so
// the order of delivery changes nothing.
class TGroupImageSums {
public:
    // groupOf: each specimen's group, 0 .. groups - 1.
    TGroupImageSums(std::vector<int> groupOf, int groups);
    ~TGroupImageSums();
    void add(int specimen, const QImage& image);
    // The images added for a group.
    int count(int group) const;
    // The group's average (integer division, as the average image); null
    // when it got no image.
    std::unique_ptr<QImage> average(int group, const TUnwarpControl& control = {}) const;

private:
    struct TGroup;
    std::vector<int> FGroupOf;
    std::vector<std::unique_ptr<TGroup>> FGroups;
};

// The average of the stored images of the given entries (0-based), as
// AverageImages makes it of them all; null when none holds an image.
std::unique_ptr<QImage> AverageImagesOf(
    const TPicturesList& pictures, const std::vector<int>& entries, const TUnwarpControl& control = {});

} // namespace vek
