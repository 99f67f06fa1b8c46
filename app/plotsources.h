#pragma once

#include "plot/plots.h"

#include <string>

namespace vek {

class TPicturesList;
class TSpecimen;
class TWorkspace;

// What the plot windows and vekora-cli draw, read from the workspace as it
// is at that moment: nothing of it is kept past the paint.

// The consensus (or target) plot: RefConfig in its bounds, shifted by the
// image adjustments, with the aligned specimens as "Points" and "Vectors"
// ask; only the background when there is no reference.
TConsensusPlot ConsensusPlotOf(const TWorkspace& ws, bool points, bool vectors);

// The file of a specimen's photograph (a bare name lies in the data's
// folder); empty when the specimen names none.
std::string SpecimenPhotoPath(const TWorkspace& ws, const TSpecimen& specimen);

// The image windows and vekora-cli read the workspace's image lists only
// through these two. An image, number from 1, shared with the list (no
// pixels are copied; one spilled out of memory is read back); null for an
// empty entry, one written as it was made and not kept, a number out of range
// or no list. The number of entries, empty ones included (0 for no list).
QImage StoredImage(const TPicturesList* list, int number);
int StoredImageCount(const TPicturesList* list);

// What the image windows show: the unwarped image of specimen `number` with
// RefConfig (the landmarks in SelectedLM, and its curves); the average image
// with RefConfig (every landmark, no curves); the estimated image of target
// `number` with that target (the landmarks in SelectedLM, and its curves).
// The image is null when there is none to show.
TImagePlot UnwarpedImagePlotOf(const TWorkspace& ws, int number);
TImagePlot AverageImagePlotOf(const TWorkspace& ws);
TImagePlot EstimatedImagePlotOf(const TWorkspace& ws, int number);
// The standard deviation and coverage images of the average, without
// landmarks.
TImagePlot DeviationImagePlotOf(const TWorkspace& ws);
TImagePlot CoverageImagePlotOf(const TWorkspace& ws);

// The margins the estimated-configuration plot sets when it is made.
inline constexpr int kEstimatedConfigsMargin = 20;

} // namespace vek
