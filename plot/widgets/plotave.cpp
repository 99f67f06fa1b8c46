/*
 * Builds the average-image window's menus and keeps its items in step with the core. The two save
 * items go to the shared user actions, and the two image items open other windows through the
 * callback given by setOpenWindow. The covered-average check item hands its state to the core,
 * which stores it in the workspace. updateCommands enables items from the core's view state and
 * re-reads that check from the workspace. The picture comes from the workspace's average image
 * through source, with one line of text for when there is none.
 */
#include "plot/widgets/plotave.h"

#include "app/plotsources.h"
#include "app/vekoracore.h"
#include "app/workspace.h"
#include "dialogs/widgets/useractions.h"

#include <QAction>

namespace vek {

const TPlotWindowSpec TPlotAveF::Spec = {
    .name = "PlotAveF",
    .caption = "Plot average",
    .helpContext = 14,
    .options = TPlotOptionsKind::Average,
    .flag = WinPlotAve,
    .closeButton = true,
    .hidesOnClose = true,
};

TPlotAveF::TPlotAveF(TPlotWindowEnv env, QWidget* parent) : TImageWindow(Spec, std::move(env), parent)
{
    using C = TPlotCommand;
    // Items marked Own run their lambda and carry an object name that menuAction finds below; a
    // trailing true makes the item checkable.
    buildMenus({
        {"&File",
            {
                {"Save consensus...", nullptr, C::Own, [this] { SaveConsensusClick(); }, "SaveConsensusMenu"},
                {"Save aligned...", nullptr, C::Own, [this] { SaveAlignedClick(); }, "SaveAlignedMenu"},
                PlotMenuSeparator(),
                {"Save image ...", nullptr, C::SaveImage},
                {"Print image ...", nullptr, C::PrintImage},
                PlotMenuSeparator(),
                {"View report", nullptr, C::ViewReport},
                PlotMenuSeparator(),
                // closes the window as its close button does: it hides
                {"E&xit", nullptr, C::Exit},
            }},
        {"Edit", {{"Copy as BMP", nullptr, C::CopyImage}}},
        {"Images",
            {
                {"Standard deviation image", "The spread of the unwarped images, pixel by pixel", C::Own,
                    [this] {
                        // FOpenWindow stays empty until setOpenWindow is called, and until then
                        // the item does nothing.
                        if (FOpenWindow)
                            FOpenWindow(WinPlotDeviation);
                    },
                    "DeviationImageMenu"},
                {"Coverage image", "How many unwarped images cover each pixel", C::Own,
                    [this] {
                        if (FOpenWindow)
                            FOpenWindow(WinPlotCoverage);
                    },
                    "CoverageImageMenu"},
                PlotMenuSeparator(),
                {"Average covered pixels only", "Each pixel averaged over the images that cover it", C::Own,
                    [this] { CoveredAverageClick(); }, "CoveredAverageMenu", true},
            }},
        {"Options",
            {
                showLandmarksItem(),
                {"Options...", nullptr, C::Options},
                {"Defaults", nullptr, C::Defaults},
            }},
        {"Help",
            {
                {"Contents", nullptr, C::HelpContents},
                PlotMenuSeparator(),
                {"About...", nullptr, C::About},
            }},
    });
    // FCovered is assigned last, and updateCommands checks only it, so by the time that guard
    // passes every other pointer here is set.
    FSaveConsensus = menuAction(QStringLiteral("SaveConsensusMenu"));
    FSaveAligned = menuAction(QStringLiteral("SaveAlignedMenu"));
    FDeviation = menuAction(QStringLiteral("DeviationImageMenu"));
    FCoverage = menuAction(QStringLiteral("CoverageImageMenu"));
    FCovered = menuAction(QStringLiteral("CoveredAverageMenu"));
    // Any calls made while the menus were being built returned early, so this sets the items'
    // first enabled and checked states.
    updateCommands();
}

void TPlotAveF::SaveConsensusClick() { actions().SaveConsensus(); }
void TPlotAveF::SaveAlignedClick() { actions().SaveAligned(); }

void TPlotAveF::CoveredAverageClick()
{
    // Qt has already flipped the check by the time the click arrives, so while the core is busy
    // the click is refused and the check is put back to the workspace's stored value.
    if (core().busy()) {
        FCovered->setChecked(core().workspace().CoveredAverage());
        return;
    }
    core().SetCoveredAverage(FCovered->isChecked());
}

void TPlotAveF::updateCommands()
{
    if (!FCovered)
        return; // the menus are being built
    const TViewState& v = core().view();
    FSaveConsensus->setEnabled(v.usable(TCommand::SaveConsensus));
    FSaveAligned->setEnabled(v.usable(TCommand::SaveAligned));
    FDeviation->setEnabled(v.usable(TCommand::DeviationImage));
    FCoverage->setEnabled(v.usable(TCommand::CoverageImage));
    FCovered->setEnabled(v.usable(TCommand::CoveredAverage));
    FCovered->setChecked(core().workspace().CoveredAverage());
}

// The window has one image, so the number is ignored.
TImagePlot TPlotAveF::source(int /*number*/) const { return AverageImagePlotOf(core().workspace()); }

QString TPlotAveF::emptyLine(int /*number*/) const { return QStringLiteral("No average image."); }

} // namespace vek
