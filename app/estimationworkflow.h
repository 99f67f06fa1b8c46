#pragma once

#include "app/requests.h"
#include "app/step.h"

#include <string>
#include <vector>

namespace vek {

class TDataSet;
class TEstimates;
class TReference;
struct TActionContext;

// The Targets page: a file of target configurations, an image estimated for
// each target, and saving them. Owns the estimates part of the workspace;
// estimation leaves the reference with the bounds of its last target.
class TEstimationWorkflow {
public:
    TEstimationWorkflow(TActionContext& ctx, const TDataSet& data, TReference& reference, TEstimates& estimates)
        : FCtx(ctx), FData(data), FReference(reference), FEstimates(estimates)
    {
    }

    // "Targets ...": the target configurations of `fn`, rescaled to the
    // data. New targets drop the images estimated for the old ones; a file
    // refused leaves the targets and images as they were.
    TPlan planOpenTargets(const std::string& fn);
    // "Estimate targets": for each target (of the shard, when the request
    // names one), the data fitted to it, their photographs unwarped onto it
    // and averaged.
    TPlan planEstimate(const TEstimateRequest& request);
    // "Save estimates to vek file ...": the targets with their images,
    // refused with a message unless every target has its image.
    TPlan planSaveEstimates(const TSaveEstimatesRequest& request);
    // "Save estimated configs. ...": the targets as a landmark file.
    TOutcome SaveEstimatedConfigs(const std::string& fn);
    // Frees the estimated images (a new target of the Target page).
    void discardImages();
    // Frees the targets and their images (their part of ClearDataStorage).
    void clear();

private:
    TActionContext& FCtx;
    const TDataSet& FData;
    TReference& FReference;
    TEstimates& FEstimates;
};

// The base name and upper-case extension of the estimated images as the
// image file name dialog gives them ("est.jpg": "est", ".JPG"): the name
// without its folder.
std::pair<std::string, std::string> EstimatedImageName(const std::string& typed);

// The image files "Save estimates to vek file ..." writes beside `vekFile`
// for the targets of the workspace, for the question before they are
// replaced.
std::vector<std::string> EstimatedImagePathsFor(
    const TEstimates& estimates, const std::string& vekFile, const std::string& imageName);

} // namespace vek
