/*
 * Implements the estimated-image window on top of TImageWindow: it builds the menus and gives the
 * base the plot for a target number, the count of stored estimated images and the line shown when
 * a target has no image. The save item is enabled from the core's view state.
 */
#include "plot/widgets/plotestimimage.h"

#include "app/plotsources.h"
#include "app/vekoracore.h"
#include "dialogs/widgets/useractions.h"
#include "plot/widgets/optionsdialog.h"

#include <QAction>

namespace vek {

const TPlotWindowSpec TPlotEstimImageF::Spec = {
    .name = "PlotEstimImageF",
    .caption = "Estimate images",
    .helpContext = 14,
    .options = TPlotOptionsKind::EstimImage,
    .flag = WinPlotEstImage,
    .spinner = true,
};

TPlotEstimImageF::TPlotEstimImageF(TPlotWindowEnv env, QWidget* parent) : TImageWindow(Spec, std::move(env), parent)
{
    using C = TPlotCommand;
    buildMenus({
        {"&File",
            {
                {"Save estimates to vek file ...", nullptr, C::Own, [this] { SaveEstimatesClick(); },
                    "SaveEstimatesMenu"},
                {"Save current image ...", nullptr, C::SaveImage},
                {"Print current image ...", nullptr, C::PrintImage},
                PlotMenuSeparator(),
                {"View report...", nullptr, C::ViewReport},
                PlotMenuSeparator(),
                {"E&xit", nullptr, C::Exit},
            }},
        {"Edit", {{"&Copy as BMP", nullptr, C::CopyImage}}},
        {"&Option",
            {
                showLandmarksItem(),
                {"Plot options...", nullptr, C::Own, [this] { PlotOptionsClick(); }, "PlotOptionsMenu"},
                {"Defaults", nullptr, C::Defaults},
            }},
        {"&Help",
            {
                {"Contents", nullptr, C::HelpContents},
                PlotMenuSeparator(),
                {"About...", nullptr, C::About},
            }},
    });
    FSaveEstimates = menuAction(QStringLiteral("SaveEstimatesMenu"));
    updateCommands();
}

void TPlotEstimImageF::SaveEstimatesClick() { actions().SaveEstimates(); }

void TPlotEstimImageF::PlotOptionsClick()
{
    // The base opens the options dialog; its controls are then refilled from the option set, but
    // only when a dialog exists.
    OptionsClick();
    if (TPlotOptionsDialog* d = optionsDialog())
        d->FillControls();
}

void TPlotEstimImageF::updateCommands()
{
    if (FSaveEstimates)
        FSaveEstimates->setEnabled(core().view().usable(TCommand::SaveEstimates));
}

// The image, landmarks and curves for the target are taken from the workspace each time the base
// asks.
TImagePlot TPlotEstimImageF::source(int number) const { return EstimatedImagePlotOf(core().workspace(), number); }

int TPlotEstimImageF::imageCount() const
{
    return StoredImageCount(core().workspace().estimates().EstimatedPictures());
}

QString TPlotEstimImageF::emptyLine(int number) const
{
    // A number past the stored count gets the general line; otherwise the target has a slot
    // without an image. With 3 stored images, number 5 gives "No estimated images." and number 2
    // gives "Target 2 has no estimated image.".
    if (number > imageCount())
        return QStringLiteral("No estimated images.");
    return QStringLiteral("Target %1 has no estimated image.").arg(number);
}

} // namespace vek
