#pragma once

#include "app/requests.h"
#include "app/step.h"

#include <string>

class QImage;

namespace vek {

class TDataSet;
class TImageResults;
class TReference;
struct TActionContext;

// The image steps of the Consensus and Target pages: unwarping every
// photograph onto the reference, averaging, and saving the images. Owns the
// image part of the workspace; an unwarp run moves the reference's bounds by
// the image adjustments and leaves the aligned data unsaved.
class TImageWorkflow {
public:
    TImageWorkflow(TActionContext& ctx, const TDataSet& data, TReference& reference, TImageResults& images)
        : FCtx(ctx), FData(data), FReference(reference), FImages(images)
    {
    }

    // "Unwarp": every photograph onto the reference.
    TPlan planUnwarp(const TUnwarpRequest& request);
    // "Average": the unwarped images averaged into one.
    TPlan planAverage(const TImageRunRequest& request);
    // "Average covered pixels only" checked or not: an average already made
    // is made again from the sums, with its standard deviation image.
    TOutcome SetCoveredAverage(bool on);
    // "Save all unwarped images ...": every image, numbered after the chosen
    // name.
    TPlan planSaveAll(const std::string& chosenName, unsigned threads);
    // One image to the file chosen.
    TOutcome SaveImage(const QImage& image, const std::string& fileName);
    // Frees the images (their part of ClearDataStorage).
    void clear();

private:
    TActionContext& FCtx;
    const TDataSet& FData;
    TReference& FReference;
    TImageResults& FImages;
};

// The files "Save all unwarped images ..." writes for the chosen name, one
// per specimen (empty for a specimen without image), for the question
// before they are replaced.
std::vector<std::string> UnwarpedImagePaths(
    const TDataSet& data, const TImageResults& images, const std::string& chosen);

} // namespace vek
