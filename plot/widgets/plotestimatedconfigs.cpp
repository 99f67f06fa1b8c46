/*
 * Implements the estimated-configurations plot: it builds the window's menus, keeps the spinner
 * within the number of estimated configurations, and paints the configuration the spinner selects
 * inside a frame that fits all of them. paint() reads the estimates from the workspace on every
 * call, so the spinner's range follows them as they change. When making the frame or painting
 * fails, the error text becomes the canvas line and is reported at most once for each new message.
 * The save item is enabled from the core's view state through updateCommands.
 */
#include "plot/widgets/plotestimatedconfigs.h"

#include "app/plotsources.h"
#include "app/vekoracore.h"
#include "dialogs/widgets/useractions.h"
#include "dialogs/widgets/widgetui.h"
#include "model/exception.h"
#include "model/specimen.h"
#include "plot/plots.h"
#include "plot/widgets/spinedit.h"

#include <QAction>
#include <QShowEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace vek {

const TPlotWindowSpec TPlotEstimatedConfigsF::Spec = {
    .name = "PlotEstimatedConfigsF",
    .caption = "Plot estimated configurations",
    .helpContext = 10,
    .options = TPlotOptionsKind::EstimatedConfigs,
    .flag = WinPlotEstConfigs,
    .spinner = true,
    .closeButton = true,
};

TPlotEstimatedConfigsF::TPlotEstimatedConfigsF(TPlotWindowEnv env, QWidget* parent)
    : TPlotWindow(Spec, std::move(env), parent)
{
    // options() can be null; both margins are set only when there is an option set.
    if (TOptions* o = options())
        o->xMargin = o->yMargin = kEstimatedConfigsMargin;
    using C = TPlotCommand;
    buildMenus({
        {"&File",
            {
                {"Save estimated configs. ...", nullptr, C::Own, [this] { SaveEstimatedConfigsClick(); },
                    "SaveEstimatedConfigsMenu"},
                {"Save current image ...", nullptr, C::SaveImage},
                {"&Print current image...", "Print current plot", C::PrintImage},
                PlotMenuSeparator(),
                {"&View report", "Open listing window", C::ViewReport},
                PlotMenuSeparator(),
                {"E&xit", "Close window", C::Exit},
            }},
        {"&Edit", {{"&Copy as BMP", "Copy plot to clipboard", C::CopyImage}}},
        {"&Option",
            {
                {"Plot options", "Set plotting options", C::Options},
                {"Defaults", "Restore options to default", C::Defaults},
            }},
        {"&Help",
            {
                {"&Contents", "Show contents of help file", C::HelpContents},
                PlotMenuSeparator(),
                {"&About", nullptr, C::About},
            }},
    });
    // The action is found by the object name given in its menu entry; updateCommands checks it for
    // null before use.
    FSaveConfigs = menuAction(QStringLiteral("SaveEstimatedConfigsMenu"));
    // Gives the save item its enabled state from the start, before any state change arrives.
    updateCommands();
}

int TPlotEstimatedConfigsF::shown() const { return spinner()->value(); }

void TPlotEstimatedConfigsF::SaveEstimatedConfigsClick() { actions().SaveEstimatedConfigs(); }

void TPlotEstimatedConfigsF::updateCommands()
{
    if (FSaveConfigs)
        FSaveConfigs->setEnabled(core().view().usable(TCommand::SaveEstimatedConfigs));
}

void TPlotEstimatedConfigsF::showEvent(QShowEvent* event)
{
    // Each time the window is shown it starts at the first target.
    if (!event->spontaneous()) {
        // Blocking the spinner's signals means resetting it to 1 emits no valueChanged.
        const QSignalBlocker block(spinner());
        spinner()->setValue(1);
    }
    TPlotWindow::showEvent(event);
}

std::optional<TPlotCanvas> TPlotEstimatedConfigsF::paint()
{
    const TdataList* configs = core().workspace().estimates().EstimatedConfigsData();
    const int count = configs ? configs->Count() : 0;
    {
        const QSignalBlocker block(spinner());
        // The maximum never drops below 1, so the range stays valid with no configurations; with
        // three it runs up to 3, and the spinner is disabled unless there are at least two.
        spinner()->setMaximum(std::max(count, 1));
        spinner()->setEnabled(count > 1);
    }
    const TOptions* o = options();
    // With no configurations the canvas carries the message; with configurations but no option
    // set, both the image and the line are empty.
    if (count == 0 || !o)
        return TPlotCanvas {{}, count == 0 ? QStringLiteral("No estimated configurations.") : QString()};
    try {
        // The frame fits every configuration and follows the margins, so it
        // is made again on each paint (it costs one pass over the targets).
        const TEstimatedConfigsFrame frame = EstimatedConfigsFrame(*configs, *o);
        // Once the frame is made, the remembered error is cleared so that a later failure with the
        // same text is reported again.
        FErrorShown.clear();
        // The spinner counts from 1, so a value of 1 paints element 0.
        return TPlotCanvas {PaintEstimatedConfigPlot((*configs)[shown() - 1], frame, *o), {}};
    } catch (const EvekException& e) {
        // reported once, not on every paint
        if (FErrorShown != e.what()) {
            // The message is stored before it is shown, so the next paint that fails the same way
            // only puts it on the canvas.
            FErrorShown = e.what();
            showErrorLater(FErrorShown);
        }
        return TPlotCanvas {{}, ToQString(e.what())};
    }
}

} // namespace vek
