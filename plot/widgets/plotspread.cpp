/*
 * Defines the two spread windows' specs and the menus they share. Each subclass only says where
 * its image comes from in the workspace and what line to show when there is none, and TImageWindow
 * does the drawing. Both specs use the average's option kind and help context and have a close
 * button but no spinner; they differ in name, caption and registry flag.
 */
#include "plot/widgets/plotspread.h"

#include "app/plotsources.h"
#include "app/vekoracore.h"

namespace vek {

const TPlotWindowSpec TPlotDeviationF::Spec = {
    .name = "PlotDeviationF",
    .caption = "Standard deviation image",
    .helpContext = 14,
    .options = TPlotOptionsKind::Average,
    .flag = WinPlotDeviation,
    .closeButton = true,
};
const TPlotWindowSpec TPlotCoverageF::Spec = {
    .name = "PlotCoverageF",
    .caption = "Coverage image",
    .helpContext = 14,
    .options = TPlotOptionsKind::Average,
    .flag = WinPlotCoverage,
    .closeButton = true,
};

TPlotSpreadF::TPlotSpreadF(const TPlotWindowSpec& spec, TPlotWindowEnv env, QWidget* parent)
    : TImageWindow(spec, std::move(env), parent)
{
    using C = TPlotCommand;
    // Every item here is a shared command, so runCommand runs it and the base class sets its
    // enabled state. There is no Options or Defaults item, so the option dialog opens only by a
    // right click on the view.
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

// The number is unused: the same image comes back whatever number is asked for, which fits a spec
// with no spinner.
TImagePlot TPlotDeviationF::source(int /*number*/) const { return DeviationImagePlotOf(core().workspace()); }

// Shown in place of the image when the workspace holds no deviation image.
QString TPlotDeviationF::emptyLine(int /*number*/) const { return QStringLiteral("No standard deviation image."); }

TPlotCoverageF::TPlotCoverageF(TPlotWindowEnv env, QWidget* parent) : TPlotSpreadF(Spec, std::move(env), parent) { }

TImagePlot TPlotCoverageF::source(int /*number*/) const { return CoverageImagePlotOf(core().workspace()); }

QString TPlotCoverageF::emptyLine(int /*number*/) const { return QStringLiteral("No coverage image."); }

} // namespace vek
