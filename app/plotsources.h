#pragma once

#include "plot/plots.h"

#include <string>

namespace vek {

class TSpecimen;
struct TWorkspace;

// What the plot windows and vekora-cli draw, read from the workspace as it
// is at that moment: nothing of it is kept past the paint.

// The consensus (or target) plot: RefConfig in its bounds, shifted by the
// image adjustments, with the aligned specimens as "Points" and "Vectors"
// ask; only the background when there is no reference.
TConsensusPlot ConsensusPlotOf(const TWorkspace& ws, bool points, bool vectors);

// The file of a specimen's photograph (a bare name lies in the data's
// folder); empty when the specimen names none.
std::string SpecimenPhotoPath(const TWorkspace& ws, const TSpecimen& specimen);

// The margins the estimated-configuration plot sets when it is made.
inline constexpr int kEstimatedConfigsMargin = 20;

} // namespace vek
