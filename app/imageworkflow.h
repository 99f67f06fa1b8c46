#pragma once

#include "app/outcome.h"

#include <string>

class QImage;

namespace vek {

struct TActionContext;

// The image steps of the Consensus and Target pages: unwarping every
// photograph onto the reference, averaging, and saving the images. Owns the
// images of the workspace: UnwarpedPictures, AverageBitmap, OutWidth,
// OutHeight and UnwarpedSaved, with the view's states of those steps.
class TImageWorkflow {
public:
    explicit TImageWorkflow(TActionContext& ctx) : FCtx(ctx) { }

    // "Unwarp": every photograph onto the reference.
    TOutcome UnwarpImagesActionExecute();
    // "Average": the unwarped images averaged into one.
    TOutcome AverageImagesActionExecute();
    // "Save all unwarped images ...": every image, numbered after a chosen
    // name; asks once before files of those names are replaced.
    TOutcome SaveAllUnwarpedClick();
    // One image through the save-image dialog; `fileName` is the name chosen.
    TOutcome SaveImageDialog(const QImage& image, std::string& fileName);
    // Frees the images (their part of ClearDataStorage).
    void clear();

private:
    TActionContext& FCtx;
};

} // namespace vek
