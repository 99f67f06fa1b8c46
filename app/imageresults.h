#pragma once

#include "app/part.h"
#include "imaging/unwarp.h"

#include <memory>

class QImage;

namespace vek {

class TImageSpread;
class TImageSum;
class TPicturesList;

// The images of the Consensus and Target pages: the unwarped photographs,
// their average with the standard deviation and coverage images, and the
// sums of the last unwarp run, from which the average is made without
// reading the images again.
class TImageResults : public TWorkspacePart {
public:
    TImageResults();
    ~TImageResults();
    TImageResults(const TImageResults&) = delete;
    TImageResults& operator=(const TImageResults&) = delete;

    // One entry per specimen, empty for a specimen without photograph.
    const TPicturesList* UnwarpedPictures() const { return FUnwarpedPictures.get(); }
    const QImage* AverageBitmap() const { return FAverageBitmap.get(); }
    // The standard deviation and coverage images of the unwarped images
    // that the average averages; null when the run gathered no spread.
    const QImage* DeviationBitmap() const { return FDeviationBitmap.get(); }
    const QImage* CoverageBitmap() const { return FCoverageBitmap.get(); }
    int OutWidth() const { return FFrame.OutWidth; }
    int OutHeight() const { return FFrame.OutHeight; }
    // Saved, or nothing to save.
    bool UnwarpedSaved() const { return FUnwarpedSaved; }
    bool AverageSaved() const { return FAverageSaved; }

    // The last unwarp run went through every photograph.
    bool complete() const { return FComplete; }
    // The configuration generation of the reference the images were made for
    // (TReference::configGeneration).
    std::uint64_t madeFor() const { return FMadeFor; }
    // The average of these images is made.
    bool averaged() const { return FAveraged; }
    // Their average takes each pixel over the images that cover it.
    bool coveredAverage() const { return FCoveredAverage; }
    // The byte sums of the last complete run, and the spread when it gathered
    // one; null once the average needs them no more.
    const TImageSum* sum() const { return FSum.get(); }
    const TImageSpread* spread() const { return FSpread.get(); }

    // A complete unwarp run: its images and sums replace what was there and
    // the old average goes.
    void commitUnwarp(std::unique_ptr<TPicturesList> pictures, std::unique_ptr<TImageSum> sum,
        std::unique_ptr<TImageSpread> spread, TUnwarpFrame frame, bool saved, bool coveredAverage,
        std::uint64_t madeFor);
    // A run an error stopped: the images made before it stay, not saved.
    void keepPartialUnwarp(std::unique_ptr<TPicturesList> pictures, TUnwarpFrame frame);
    // "Average": the average and, from the spread, its standard deviation and
    // coverage images. Without those the sums are of no more use.
    void commitAverage(
        std::unique_ptr<QImage> average, std::unique_ptr<QImage> deviation, std::unique_ptr<QImage> coverage);
    // "Average covered pixels only" checked or not, for the average of these
    // images (made again by commitAverage when there is one).
    void setCoveredAverage(bool on);
    void markUnwarpedSaved();
    void markAverageSaved();
    // Frees the images ("Data ...", a page change).
    void clear();

private:
    // The tests set states that take long runs to reach (results not saved).
    friend struct TCoreTestAccess;

    std::unique_ptr<TPicturesList> FUnwarpedPictures;
    std::unique_ptr<QImage> FAverageBitmap;
    std::unique_ptr<QImage> FDeviationBitmap;
    std::unique_ptr<QImage> FCoverageBitmap;
    std::unique_ptr<TImageSum> FSum;
    std::unique_ptr<TImageSpread> FSpread;
    TUnwarpFrame FFrame;
    bool FUnwarpedSaved = true;
    bool FAverageSaved = true;
    bool FComplete = false;
    bool FAveraged = false;
    bool FCoveredAverage = false;
    std::uint64_t FMadeFor = 0;
};

} // namespace vek
