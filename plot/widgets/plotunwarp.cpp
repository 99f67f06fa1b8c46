/*
 * Defines the unwarped-image window. Its spec asks for the spinner and the unwarp option set, its
 * menus add a save-all item and the landmark and option entries, and each number the spinner asks
 * for is read from the workspace's unwarped images. The save-all item's enabled state follows the
 * core's view state and is refreshed through updateCommands after each state change.
 */
#include "plot/widgets/plotunwarp.h"

#include "app/plotsources.h"
#include "app/vekoracore.h"
#include "dialogs/widgets/useractions.h"

#include <QAction>

namespace vek {

const TPlotWindowSpec TPlotUnwarpF::Spec = {
    .name = "PlotUnwarpF",
    .caption = "Unwarp images",
    .helpContext = 14,
    .options = TPlotOptionsKind::Unwarp,
    .flag = WinPlotUnwarp,
    .spinner = true,
    .closeButton = true,
};

TPlotUnwarpF::TPlotUnwarpF(TPlotWindowEnv env, QWidget* parent) : TImageWindow(Spec, std::move(env), parent)
{
    // The caption is set once, from the mode at construction; in Targets mode the spec's caption
    // stays.
    setCaptionByMode("Unwarp to Consensus", "Unwarp to Target");
    using C = TPlotCommand;
    buildMenus({
        {"&File",
            {
                {"Save current image ...", nullptr, C::SaveImage},
                {"Save all unwarped images ...", nullptr, C::Own, [this] { SaveAllUnwarpedClick(); },
                    "SaveAllUnwarpedMenu"},
                {"Print current image ...", nullptr, C::PrintImage},
                PlotMenuSeparator(),
                {"View report...", nullptr, C::ViewReport},
                PlotMenuSeparator(),
                {"E&xit", nullptr, C::Exit},
            }},
        {"Edit", {{"&Copy image as BMP", nullptr, C::CopyImage}}},
        {"&Option",
            {
                showLandmarksItem(),
                {"Plot options...", nullptr, C::Options},
                {"Defaults", nullptr, C::Defaults},
            }},
        {"&Help",
            {
                {"Contents", nullptr, C::HelpContents},
                PlotMenuSeparator(),
                {"About...", nullptr, C::About},
            }},
    });
    // buildMenus has already run followState while FSaveAll was still null, so the item is found
    // by object name here and then updated explicitly.
    FSaveAll = menuAction(QStringLiteral("SaveAllUnwarpedMenu"));
    updateCommands();
}

void TPlotUnwarpF::SaveAllUnwarpedClick() { actions().SaveAllUnwarped(); }

void TPlotUnwarpF::updateCommands()
{
    // The null check covers the call from buildMenus, which comes before FSaveAll is set.
    if (FSaveAll)
        FSaveAll->setEnabled(core().view().usable(TCommand::SaveAllUnwarped));
}

TImagePlot TPlotUnwarpF::source(int number) const { return UnwarpedImagePlotOf(core().workspace(), number); }

int TPlotUnwarpF::imageCount() const { return StoredImageCount(core().workspace().images().UnwarpedPictures()); }

// A number past imageCount() gives the general line. A number within it names that specimen: for
// example, number 3 of 5 reads "Specimen 3 names no photograph: it has no unwarped image."
QString TPlotUnwarpF::emptyLine(int number) const
{
    if (number > imageCount())
        return QStringLiteral("No unwarped images.");
    return QStringLiteral("Specimen %1 names no photograph: it has no unwarped image.").arg(number);
}

} // namespace vek
