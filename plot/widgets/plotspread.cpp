#include "plot/widgets/plotspread.h"

#include "app/plotsources.h"
#include "app/vekoracore.h"

namespace vek {

const TPlotWindowSpec TPlotDeviationF::Spec = {
    "PlotDeviationF", "Standard deviation image", 14, TPlotOptionsKind::Average, WinPlotDeviation, false, true, false};
const TPlotWindowSpec TPlotCoverageF::Spec
    = {"PlotCoverageF", "Coverage image", 14, TPlotOptionsKind::Average, WinPlotCoverage, false, true, false};

TPlotSpreadF::TPlotSpreadF(const TPlotWindowSpec& spec, TPlotWindowEnv env, QWidget* parent)
    : TImageWindow(spec, std::move(env), parent)
{
    using C = TPlotCommand;
    buildMenus({
        {"&File",
            {
                {"Save image ...", nullptr, C::SaveImage},
                {"Print image ...", nullptr, C::PrintImage},
                PlotMenuSeparator(),
                {"View report", nullptr, C::ViewReport},
                PlotMenuSeparator(),
                {"E&xit", nullptr, C::Exit},
            }},
        {"Edit", {{"Copy as BMP", nullptr, C::CopyImage}}},
        {"Help",
            {
                {"Contents", nullptr, C::HelpContents},
                PlotMenuSeparator(),
                {"About...", nullptr, C::About},
            }},
    });
}

TPlotDeviationF::TPlotDeviationF(TPlotWindowEnv env, QWidget* parent) : TPlotSpreadF(Spec, std::move(env), parent) { }

TImagePlot TPlotDeviationF::source(int /*number*/) const { return DeviationImagePlotOf(core().workspace()); }

QString TPlotDeviationF::emptyLine(int /*number*/) const { return QStringLiteral("No standard deviation image."); }

TPlotCoverageF::TPlotCoverageF(TPlotWindowEnv env, QWidget* parent) : TPlotSpreadF(Spec, std::move(env), parent) { }

TImagePlot TPlotCoverageF::source(int /*number*/) const { return CoverageImagePlotOf(core().workspace()); }

QString TPlotCoverageF::emptyLine(int /*number*/) const { return QStringLiteral("No coverage image."); }

} // namespace vek
