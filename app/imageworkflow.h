#pragma once

#include "app/outcome.h"

#include <memory>
#include <optional>
#include <string>

class QImage;

namespace vek {

struct TActionContext;
class TImageSum;
class TPicturesList;

// The image steps of the Consensus and Target pages: unwarping every
// photograph onto the reference, averaging, and saving the images. Owns the
// images of the workspace: UnwarpedPictures, AverageBitmap, OutWidth,
// OutHeight and UnwarpedSaved, with the view's states of those steps.
class TImageWorkflow {
public:
    explicit TImageWorkflow(TActionContext& ctx);
    ~TImageWorkflow();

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

    // From now on "Unwarp" also does what "Save all unwarped images ..."
    // does with the name `chosenFile`, each image as soon as it is made, and
    // keeps the images only when `keep` (else each entry gives up its pixels
    // once written; "Average" needs none of them). Nothing: back to normal.
    void setSaveAsUnwarped(std::optional<std::string> chosenFile, bool keep);

private:
    TActionContext& FCtx;
    // The byte sums of the last unwarp run, for "Average": the same average
    // without reading the images again.
    std::unique_ptr<TImageSum> FSum;
    const TPicturesList* FSumOf = nullptr;
    std::optional<std::string> FSaveAs;
    bool FKeepSaved = true;
};

} // namespace vek
