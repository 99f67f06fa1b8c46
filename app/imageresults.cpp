/*
 * Holds the results of unwarping: the unwarped images, the sums and spread the run gathered, the
 * average, deviation and coverage images made from them, the output frame, and flags for saved,
 * complete and averaged. commitUnwarp and keepPartialUnwarp replace the unwarped side and drop the
 * deviation and coverage made from older sums; commitAverage then installs the new images made
 * from the sums. Each change ends with changed().
 */
#include "app/imageresults.h"

#include "imaging/average.h"
#include "imaging/pictures.h"
#include "imaging/spread.h"

#include <QImage>

namespace vek {

TImageResults::TImageResults() = default;
TImageResults::~TImageResults() = default;

void TImageResults::commitUnwarp(std::unique_ptr<TPicturesList> pictures, std::unique_ptr<TImageSum> sum,
    std::unique_ptr<TImageSpread> spread, TUnwarpFrame frame, bool saved, bool coveredAverage, std::uint64_t madeFor)
{
    FCoveredAverage = coveredAverage;
    FUnwarpedPictures = std::move(pictures);
    FSum = std::move(sum);
    FSpread = std::move(spread);
    // Deviation and coverage come from the old sums and are dropped; the old average stays, but
    // FAveraged = false marks it as not made from this run.
    FDeviationBitmap.reset();
    FCoverageBitmap.reset();
    FFrame = frame;
    FUnwarpedSaved = saved;
    FComplete = true;
    FAveraged = false;
    // Stored as given, for callers to compare with what the results were made for.
    FMadeFor = madeFor;
    changed();
}

void TImageResults::keepPartialUnwarp(std::unique_ptr<TPicturesList> pictures, TUnwarpFrame frame)
{
    FUnwarpedPictures = std::move(pictures);
    FSum.reset();
    FSpread.reset();
    FDeviationBitmap.reset();
    FCoverageBitmap.reset();
    // A frame with no size leaves the previous frame in place.
    if (frame.OutWidth > 0 || frame.OutHeight > 0)
        FFrame = frame;
    FUnwarpedSaved = false;
    FComplete = false;
    changed();
}

void TImageResults::commitAverage(
    std::unique_ptr<QImage> average, std::unique_ptr<QImage> deviation, std::unique_ptr<QImage> coverage)
{
    // The frame follows the average's size, so the average must not be null.
    FFrame = {average->width(), average->height()};
    FAverageBitmap = std::move(average);
    FDeviationBitmap = std::move(deviation);
    FCoverageBitmap = std::move(coverage);
    FAverageSaved = false;
    FAveraged = true;
    if (!FDeviationBitmap) { // nothing more to make from the sums
        FSum.reset();
        FSpread.reset();
    }
    changed();
}

void TImageResults::setCoveredAverage(bool on)
{
    FCoveredAverage = on;
    changed();
}

void TImageResults::markUnwarpedSaved()
{
    FUnwarpedSaved = true;
    changed();
}

void TImageResults::markAverageSaved()
{
    FAverageSaved = true;
    changed();
}

void TImageResults::clear()
{
    FUnwarpedPictures.reset();
    FAverageBitmap.reset();
    FDeviationBitmap.reset();
    FCoverageBitmap.reset();
    FSum.reset();
    FSpread.reset();
    FUnwarpedSaved = FAverageSaved = true; // nothing is left to save
    FComplete = FAveraged = false;
    changed();
}

} // namespace vek
