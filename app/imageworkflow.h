#pragma once

#include "app/outcome.h"

#include <memory>
#include <optional>
#include <string>

class QImage;

namespace vek {

struct TActionContext;
class TImageSpread;
class TImageSum;
class TPicturesList;

// The image steps of the Consensus and Target pages: unwarping every
// photograph onto the reference, averaging, and saving the images. Owns the
// images of the workspace: UnwarpedPictures, AverageBitmap, OutWidth,
// OutHeight and UnwarpedSaved, DeviationBitmap and CoverageBitmap, with the
// view's states of those steps.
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
    // Whether "Unwarp" gathers the spread of the images with their sums (the
    // program always; vekora-cli when asked), for the standard deviation and
    // coverage images and the covered average.
    void setGatherSpread(bool gather) { FGatherSpread = gather; }
    // "Average covered pixels only" checked or not: an average already made
    // is made again from the sums, with its standard deviation image.
    TOutcome SetCoveredAverage(bool on);

private:
    // The spread gathered by the last "Unwarp" belongs to the unwarped
    // images of the workspace.
    bool spreadOfTheImages() const;
    // The covered average when it is asked for, and the standard deviation
    // and coverage images, from the sums.
    void averageFromTheSpread();

    TActionContext& FCtx;
    // The byte sums of the last unwarp run, for "Average": the same average
    // without reading the images again; with the spread of the images, they
    // stay for "Average covered pixels only".
    std::unique_ptr<TImageSum> FSum;
    std::unique_ptr<TImageSpread> FSpread;
    const TPicturesList* FSumOf = nullptr;
    bool FGatherSpread = true;
    std::optional<std::string> FSaveAs;
    bool FKeepSaved = true;
};

} // namespace vek
