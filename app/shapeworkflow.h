#pragma once

#include "app/step.h"

#include <string>
#include <utility>
#include <vector>

namespace vek {

class TDataSet;
class TImageResults;
class TReference;
class TShapeResults;
class TWorkspace;
struct TActionContext;
struct TShapeVariation;

// "Save shapes ...": the configurations at the ends of components 1 ..
// `components` (0: every one), at -sds and +sds.
struct TPcaShapesRequest {
    std::string file;
    int components = 0;
    double sds = 2;
};

// The average image warped to the ends of one component (1-based).
struct TPcaEndImagesRequest {
    int component = 1;
    double sds = 2;
    std::string minusFile, plusFile;
    unsigned threads = 0; // 0: every core
};

// The animated GIF of the average along one component.
struct TPcaMorphRequest {
    int component = 1;
    std::string file;
    int frames = 21; // odd
    double sds = 2;
    unsigned threads = 0;
};

// The images of the groups: average-GROUP<type> (the average of the
// group's unwarped images) and mean-GROUP<type> (the average image warped
// to the group's mean shape) in `folder`.
struct TGroupImagesRequest {
    std::string folder;
    std::string type = ".png"; // with its dot
    unsigned threads = 0;
};

// The shape variation of the Consensus page: the principal components of
// the aligned specimens after "GPA", the groups of the specimens, and the
// files the analysis gives. Owns the shape part of the workspace; reads the
// data, the reference and the images.
class TShapeWorkflow {
public:
    TShapeWorkflow(TActionContext& ctx, const TDataSet& data, const TReference& reference, const TImageResults& images,
        TShapeResults& shapes)
        : FCtx(ctx), FData(data), FReference(reference), FImages(images), FShapes(shapes)
    {
    }

    // The analysis, and its section of the report. Refused (with the
    // reason kept for the window) when the aligned specimens allow none.
    TPlan planAnalysis();
    // A groups file read against the data.
    TPlan planOpenGroups(const std::string& fileName);
    // The tables and shapes.
    TOutcome SaveScores(const std::string& fileName);
    TOutcome SaveVariance(const std::string& fileName);
    TOutcome SaveShapes(const TPcaShapesRequest& request);
    // The images, each a long step.
    TPlan planSaveEndImages(const TPcaEndImagesRequest& request);
    TPlan planSaveMorph(const TPcaMorphRequest& request);
    TPlan planSaveGroupImages(const TGroupImagesRequest& request);
    // Frees the part (its share of ClearDataStorage).
    void clear();

private:
    // The current analysis, or the user told why there is none.
    const TShapeVariation* analysisOrMessage();
    // The current analysis and an average to warp, or the user told why not.
    const TShapeVariation* analysisWithAverage();
    bool componentOrMessage(const TShapeVariation& pca, int component);

    TActionContext& FCtx;
    const TDataSet& FData;
    const TReference& FReference;
    const TImageResults& FImages;
    TShapeResults& FShapes;
};

// The two files of the images at the ends of a component for the name the
// user chose: "pc1.png" gives "pc1-minus.png" and "pc1-plus.png".
std::pair<std::string, std::string> EndImagePaths(const std::string& chosen);
// The files a save of the group images writes, for the question before they
// are replaced.
std::vector<std::string> GroupImagePaths(const TWorkspace& ws, const TGroupImagesRequest& request);

} // namespace vek
