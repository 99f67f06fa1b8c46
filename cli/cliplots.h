#pragma once

#include "cli/cliargs.h"

#include <QImage>

#include <functional>
#include <string>

namespace vek {

class TVekoraCore;

// What --plots draws.
struct TCliPlots {
    TCliCommand command = TCliCommand::Consensus; // consensus, target or targets
    std::string imageType; // without a dot
    bool images = true; // the image steps ran: plots over photographs too
    int width = 800, height = 600; // the consensus plot's view
    bool points = false, vectors = false;
};

// Saves the images of the plot windows a user would open after the run,
// drawn by the windows' own paints from the workspace as the run left it:
// the consensus plot, the specimen plots (specimens that name a
// photograph), the unwarped images and the average image with "Show
// landmarks" checked, the estimated-configuration plots and the estimated
// images with "Show landmarks" checked. Each goes to `save` with
// its file name ("plot-specimen-003.png"); the first that `save` refuses, or
// that cannot be drawn (its message shown), ends the run of plots: false.
bool SaveCliPlots(TVekoraCore& core, const TCliPlots& plots,
    const std::function<bool(const std::string& name, const QImage& image)>& save);

} // namespace vek
