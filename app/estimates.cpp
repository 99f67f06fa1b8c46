/*
 * Keeps the state of the Targets page: the target configurations, the images estimated for them,
 * the output frame of the last run, and two flags telling whether the estimates are saved and
 * whether every target has its image. Each mutator resets the parts that no longer match the rest
 * and ends with changed(). setTargets and discardImages drop the images, commitRun copies the
 * worked targets back by position and installs the new images, markSaved renames the targets after
 * a write, and clear empties everything.
 */
#include "app/estimates.h"

#include "imaging/pictures.h"
#include "model/specimen.h"

namespace vek {

TEstimates::TEstimates() = default;
TEstimates::~TEstimates() = default;

// A null list and an empty list both count as no targets.
bool TEstimates::hasTargets() const { return FEstimatedConfigsData && !FEstimatedConfigsData->empty(); }

void TEstimates::setTargets(std::string fileName, std::unique_ptr<TdataList> targets)
{
    FEstimatesFileName = std::move(fileName);
    FEstimatedConfigsData = std::move(targets);
    // Old images belong to the old targets; with none left there is nothing unsaved, so the saved
    // flag is set and complete is cleared.
    FEstimatedPictures.reset();
    FEstimatesSaved = true;
    FComplete = false;
    changed();
}

void TEstimates::discardImages()
{
    FEstimatedPictures.reset();
    FEstimatesSaved = true;
    FComplete = false;
    changed();
}

void TEstimates::commitRun(
    std::unique_ptr<TPicturesList> pictures, std::unique_ptr<TdataList> worked, TUnwarpFrame frame, bool complete)
{
    // Only as many targets as both lists hold are copied back: a run stopped after 2 of 5 targets
    // updates targets 0 and 1 and leaves 2 to 4 as they were.
    if (FEstimatedConfigsData && worked)
        for (int k = 0; k < worked->Count() && k < FEstimatedConfigsData->Count(); ++k) {
            TSpecimen& T = (*FEstimatedConfigsData)[k];
            const TSpecimen& W = (*worked)[k];
            T.Copy(W);
            T.setOrigCentroid(W.OrigCentroid());
            T.setOrigCsize(W.OrigCsize());
        }
    FEstimatedPictures = std::move(pictures);
    FFrame = frame;
    FComplete = complete;
    // Only a complete run creates unsaved work; a stopped run leaves the saved flag as it was.
    if (complete)
        FEstimatesSaved = false;
    changed();
}

void TEstimates::refuseRun()
{
    // An empty list with budget 0 rather than null, so the page has a picture list that holds
    // nothing.
    FEstimatedPictures = std::make_unique<TPicturesList>(0);
    FComplete = false;
    changed();
}

void TEstimates::markSaved(const std::vector<std::pair<std::string, std::string>>& idsAndImages,
    std::string imageBaseName, std::string imageType)
{
    // IDs and image names pair with targets by position, up to the shorter of the two lists.
    if (FEstimatedConfigsData)
        for (int k = 0; k < FEstimatedConfigsData->Count() && k < static_cast<int>(idsAndImages.size()); ++k) {
            (*FEstimatedConfigsData)[k].setID(idsAndImages[static_cast<std::size_t>(k)].first);
            (*FEstimatedConfigsData)[k].setImageFn(idsAndImages[static_cast<std::size_t>(k)].second);
        }
    FImageBaseName = std::move(imageBaseName);
    FImageType = std::move(imageType);
    FEstimatesSaved = true;
    changed();
}

void TEstimates::clear()
{
    FEstimatedConfigsData.reset();
    FEstimatedPictures.reset();
    FEstimatesFileName.clear();
    FEstimatesSaved = true; // nothing is left to save
    FComplete = false;
    changed();
}

} // namespace vek
