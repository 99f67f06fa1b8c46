#pragma once

#include "app/viewstate.h"

#include <functional>

class QWidget;

namespace vek {

class TPlotWindow;
class TUserActions;
class TVekoraCore;
class TWindowRegistry;

// The main window's plot actions: each makes its window when there is none
// (kept in the registry, which closes it when what it shows is gone) and
// shows it.
class TPlotWindows {
public:
    // `owner` is the main window: the plot windows are its own top-level
    // windows and go with it.
    TPlotWindows(TVekoraCore& core, TUserActions& actions, TWindowRegistry& registry, QWidget* owner,
        std::function<void()> showReport);

    // Runs a plot action; false when it cannot be used or is no plot action.
    bool open(TAction action);

    void PlotDataActionExecute();
    void PlotConsensusActionExecute();
    void PlotTargetActionExecute();
    void PlotEstimatedConfigsActionExecute();
    void PlotUnwarpedImagesActionExecute();
    void PlotAverageImageActionExecute();
    void PlotEstimatedImagesActionExecute();
    // The average window's "Standard deviation image" and "Coverage image".
    void PlotDeviationImage();
    void PlotCoverageImage();
    // "Shape variation ...": the window, and the analysis when the consensus
    // has none yet.
    void PlotShapeVariation();

private:
    template <class W> W* window(TWindowFlag flag);
    void present(TPlotWindow* window);

    TVekoraCore& FCore;
    TUserActions& FActions;
    TWindowRegistry& FRegistry;
    QWidget* FOwner;
    std::function<void()> FShowReport;
};

} // namespace vek
