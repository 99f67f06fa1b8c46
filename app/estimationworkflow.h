#pragma once

#include "app/outcome.h"

namespace vek {

struct TActionContext;

// The Targets page: a file of target configurations, an image estimated for
// each target, and saving them. Owns the estimates of the workspace:
// EstimatesFileName, EstimatedConfigsData, EstimatedPictures,
// EstimatesSaved, ImageBaseName and ImageType, with the view's states of
// those steps.
class TEstimationWorkflow {
public:
    explicit TEstimationWorkflow(TActionContext& ctx) : FCtx(ctx) { }

    // "Targets ...": the target configurations, rescaled to the data. New
    // targets drop the images estimated for the old ones (asked first when
    // those are not saved); a cancelled dialog, a file refused or a No
    // leaves the targets and images as they were.
    TOutcome OpenEstimatesActionExecute();
    // "Estimate targets": for each target, the data fitted to it, their
    // photographs unwarped onto it and averaged.
    TOutcome EstimateImagesActionExecute();
    // "Save estimates to vek file ...": the targets with their images,
    // refused with a message unless every target has its image; asks once
    // before numbered image files of the names chosen are replaced.
    TOutcome SaveEstimatesClick();
    // "Save estimated configs. ...": the targets as a landmark file.
    TOutcome SaveEstimatedConfigsClick();
    // Frees the estimated images (new targets, a new target of the Target
    // page): nothing is left to save or to show.
    void discardImages();
    // Frees the targets and their images (their part of ClearDataStorage).
    void clear();

private:
    TActionContext& FCtx;
};

} // namespace vek
