/*
 * Opens the plot windows and brings them to the front. `open` turns a plot action into its
 * handler, but only while the core's view says the action is usable. Each handler gets the one
 * window for its flag from the registry, making and registering it on first use with the core, the
 * user actions and the report callback. `present` then shows it and redraws it.
 */
#include "app/widgets/plotwindows.h"

#include "app/vekoracore.h"
#include "app/widgets/studycheckwindow.h"
#include "dialogs/widgets/placement.h"
#include "dialogs/widgets/windowregistry.h"
#include "plot/widgets/plotave.h"
#include "plot/widgets/plotcon.h"
#include "plot/widgets/plotdata.h"
#include "plot/widgets/plotestimatedconfigs.h"
#include "plot/widgets/plotestimimage.h"
#include "plot/widgets/plotshape.h"
#include "plot/widgets/plotspread.h"
#include "plot/widgets/plotunwarp.h"

namespace vek {

TPlotWindows::TPlotWindows(TVekoraCore& core, TUserActions& actions, TWindowRegistry& registry, QWidget* owner,
    std::function<void()> showReport)
    : FCore(core), FActions(actions), FRegistry(registry), FOwner(owner), FShowReport(std::move(showReport))
{
}

// Returns false both when the action is not usable now and when it is not a plot action; true
// means a window was presented.
bool TPlotWindows::open(TAction action)
{
    // A plot action runs only while it can be used, as its button.
    if (!FCore.view().usable(action))
        return false;
    switch (action) {
    case TAction::PlotData:
        PlotDataActionExecute();
        return true;
    case TAction::PlotConsensus:
        PlotConsensusActionExecute();
        return true;
    case TAction::PlotTarget:
        PlotTargetActionExecute();
        return true;
    case TAction::PlotEstimatedConfigs:
        PlotEstimatedConfigsActionExecute();
        return true;
    case TAction::PlotUnwarpedImages:
        PlotUnwarpedImagesActionExecute();
        return true;
    case TAction::PlotAverageImage:
        PlotAverageImageActionExecute();
        return true;
    case TAction::PlotEstimatedImages:
        PlotEstimatedImagesActionExecute();
        return true;
    default:
        return false; // not a plot action
    }
}

// The open window of a flag, made when there is none.
template <class W> W* TPlotWindows::window(TWindowFlag flag)
{
    // A registered window is reused only if it is of type W; otherwise a new W, owned by FOwner,
    // is made and added under the flag.
    if (auto* open = qobject_cast<W*>(FRegistry.window(flag)))
        return open;
    auto* w = new W(TPlotWindowEnv {FCore, FActions, FShowReport}, FOwner);
    FRegistry.add(flag, w);
    return w;
}

// Redrawing after showing makes a reused window paint the core's current state, not what it held
// when it was last open.
void TPlotWindows::present(TPlotWindow* w)
{
    w->show();
    w->raise();
    w->activateWindow();
    w->redraw();
}

void TPlotWindows::PlotDataActionExecute()
{
    auto* w = window<TPlotDataF>(WinPlotData);
    w->closeOptionsDialog();
    present(w);
    // Without settings (an in-memory start-up), the window is left where it is; placement comes
    // after `present`.
    if (const TIniFile* settings = FCore.settings())
        PlaceFormFromSettings(*w, *settings, "PlotSpecimens");
}

void TPlotWindows::PlotConsensusActionExecute() { present(window<TPlotConF>(WinPlotCon)); }

// The target shares the consensus window (WinPlotCon), so both actions show the same window.
void TPlotWindows::PlotTargetActionExecute() { present(window<TPlotConF>(WinPlotCon)); }

void TPlotWindows::PlotEstimatedConfigsActionExecute() { present(window<TPlotEstimatedConfigsF>(WinPlotEstConfigs)); }

void TPlotWindows::PlotUnwarpedImagesActionExecute() { present(window<TPlotUnwarpF>(WinPlotUnwarp)); }

// The window stays when it is closed (it hides); shown again, it shows the
// average as it is now.
void TPlotWindows::PlotAverageImageActionExecute()
{
    auto* w = window<TPlotAveF>(WinPlotAve);
    // The callback is set on every run; flags other than deviation and coverage are ignored.
    w->setOpenWindow([this](TWindowFlag flag) {
        if (flag == WinPlotDeviation)
            PlotDeviationImage();
        else if (flag == WinPlotCoverage)
            PlotCoverageImage();
    });
    present(w);
}

void TPlotWindows::PlotDeviationImage() { present(window<TPlotDeviationF>(WinPlotDeviation)); }

void TPlotWindows::PlotCoverageImage() { present(window<TPlotCoverageF>(WinPlotCoverage)); }

void TPlotWindows::PlotEstimatedImagesActionExecute() { present(window<TPlotEstimImageF>(WinPlotEstImage)); }

} // namespace vek

namespace vek {

void TPlotWindows::PlotShapeVariation()
{
    // Guarded by a command rather than a plot action, so it does not go through `open`.
    if (!FCore.view().usable(TCommand::ShapeVariation))
        return;
    auto* w = window<TShapeVariationF>(WinShapeVariation);
    w->setOpenSpecimen([this](int number) { OpenSpecimenPlot(*this, FRegistry, number); });
    present(w);
    // The analysis starts only after the window is shown.
    w->analyse();
}

} // namespace vek
