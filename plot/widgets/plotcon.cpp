#include "plot/widgets/plotcon.h"

#include "app/plotsources.h"
#include "app/vekoracore.h"
#include "plot/widgets/imageview.h"

#include <QAction>

namespace vek {

const TPlotWindowSpec TPlotConF::Spec
    = {"PlotConF", "Plot consensus", 12, TPlotOptionsKind::Consensus, WinPlotCon, false, true};

TPlotConF::TPlotConF(TPlotWindowEnv env, QWidget* parent) : TPlotWindow(Spec, std::move(env), parent)
{
    switch (core().workspace().Mode) {
    case TMode::Consensus:
        setWindowTitle(QStringLiteral("Consensus"));
        break;
    case TMode::Target:
        setWindowTitle(QStringLiteral("Target"));
        break;
    case TMode::Targets:
        break;
    }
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
                {"E&xit", nullptr, C::Exit},
            }},
        {"Edit", {{"Copy as BMP", nullptr, C::CopyImage}}},
        {"Options",
            {
                {"Options...", nullptr, C::Options},
                {"Defaults", nullptr, C::Defaults},
                PlotMenuSeparator(),
                {"Vectors", nullptr, C::Own, [this] { redraw(); }, "VectorsMenu", true},
                {"Points", nullptr, C::Own, [this] { redraw(); }, "PointsMenu", true},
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
    FVectors = menuAction(QStringLiteral("VectorsMenu"));
    FPoints = menuAction(QStringLiteral("PointsMenu"));
    updateCommands();
}

bool TPlotConF::points() const { return FPoints->isChecked(); }
bool TPlotConF::vectors() const { return FVectors->isChecked(); }

void TPlotConF::SaveConsensusClick() { core().SaveConsensusClick(); }
void TPlotConF::SaveAlignedClick() { core().SaveAlignedClick(); }

void TPlotConF::updateCommands()
{
    if (!FSaveConsensus)
        return; // the menus are being built
    const TViewState& v = core().view();
    FSaveConsensus->setEnabled(v.usable(TCommand::SaveConsensus));
    FSaveAligned->setEnabled(v.usable(TCommand::SaveAligned));
}

TConsensusPlot TPlotConF::plot() const { return ConsensusPlotOf(core().workspace(), points(), vectors()); }

std::optional<TPlotCanvas> TPlotConF::paint()
{
    const auto* o = dynamic_cast<const TOptionsConsen*>(options());
    if (!o)
        return TPlotCanvas {};
    // The option dialog's background colour fills the plot.
    return TPlotCanvas {
        PaintConsensusPlot(plot(), *o, view()->size().expandedTo({1, 1}), ColorFromSetting(o->BackgroundColor)), {}};
}

} // namespace vek
