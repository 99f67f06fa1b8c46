#include "plot/widgets/plotave.h"

#include "app/plotsources.h"
#include "app/vekoracore.h"

#include <QAction>

namespace vek {

const TPlotWindowSpec TPlotAveF::Spec
    = {"PlotAveF", "Plot average", 14, TPlotOptionsKind::Average, WinPlotAve, false, true, true};

TPlotAveF::TPlotAveF(TPlotWindowEnv env, QWidget* parent) : TImageWindow(Spec, std::move(env), parent)
{
    using C = TPlotCommand;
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
    FSaveConsensus = menuAction(QStringLiteral("SaveConsensusMenu"));
    FSaveAligned = menuAction(QStringLiteral("SaveAlignedMenu"));
    updateCommands();
}

void TPlotAveF::SaveConsensusClick() { core().SaveConsensusClick(); }
void TPlotAveF::SaveAlignedClick() { core().SaveAlignedClick(); }

void TPlotAveF::updateCommands()
{
    if (!FSaveConsensus)
        return; // the menus are being built
    const TViewState& v = core().view();
    FSaveConsensus->setEnabled(v.usable(TCommand::SaveConsensus));
    FSaveAligned->setEnabled(v.usable(TCommand::SaveAligned));
}

TImagePlot TPlotAveF::source(int /*number*/) const { return AverageImagePlotOf(core().workspace()); }

QString TPlotAveF::emptyLine(int /*number*/) const { return QStringLiteral("No average image."); }

} // namespace vek
