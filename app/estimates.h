#pragma once

#include "app/part.h"
#include "imaging/unwarp.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vek {

class TdataList;
class TPicturesList;

// The Targets page: the target configurations, rescaled to the data, and an
// image estimated for each.
class TEstimates : public TWorkspacePart {
public:
    TEstimates();
    ~TEstimates();
    TEstimates(const TEstimates&) = delete;
    TEstimates& operator=(const TEstimates&) = delete;

    const TdataList* EstimatedConfigsData() const { return FEstimatedConfigsData.get(); }
    // One image per target worked on, in the targets' order.
    const TPicturesList* EstimatedPictures() const { return FEstimatedPictures.get(); }
    const std::string& EstimatesFileName() const { return FEstimatesFileName; }
    // Saved, or nothing to save.
    bool EstimatesSaved() const { return FEstimatesSaved; }
    // The base name and upper-case extension (with the dot) of the images
    // saved last ("est", ".JPG").
    const std::string& ImageBaseName() const { return FImageBaseName; }
    const std::string& ImageType() const { return FImageType; }
    int OutWidth() const { return FFrame.OutWidth; }
    int OutHeight() const { return FFrame.OutHeight; }
    // Targets are loaded.
    bool hasTargets() const;
    // Every target of these has its image.
    bool complete() const { return FComplete; }

    // "Targets ...": new targets, without images.
    void setTargets(std::string fileName, std::unique_ptr<TdataList> targets);
    // The images estimated for the targets go (a new target on the Target
    // page): nothing is left to save or to show.
    void discardImages();
    // An estimation run, complete or stopped by an error: the images of the
    // targets it finished, and those targets as it left them (the first of
    // the list, in order). A complete run leaves the estimates unsaved.
    void commitRun(
        std::unique_ptr<TPicturesList> pictures, std::unique_ptr<TdataList> worked, TUnwarpFrame frame, bool complete);
    // The run could not start: a specimen names no photograph.
    void refuseRun();
    // "Save estimates to vek file ...": the targets take the IDs and image
    // names they were written with, in order; the image name chosen stays.
    void markSaved(const std::vector<std::pair<std::string, std::string>>& idsAndImages, std::string imageBaseName,
        std::string imageType);
    // Frees the targets and their images ("Data ...", a page change).
    void clear();

private:
    // The tests set states that take long runs to reach (results not saved).
    friend struct TCoreTestAccess;

    std::unique_ptr<TdataList> FEstimatedConfigsData;
    std::unique_ptr<TPicturesList> FEstimatedPictures;
    std::string FEstimatesFileName;
    std::string FImageBaseName;
    std::string FImageType;
    TUnwarpFrame FFrame;
    bool FEstimatesSaved = true;
    bool FComplete = false;
};

} // namespace vek
