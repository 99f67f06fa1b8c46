#include "plot/widgets/plotdata.h"

#include "app/plotsources.h"
#include "app/vekoracore.h"
#include "dialogs/widgets/widgetui.h"
#include "imaging/imagefiles.h"
#include "model/exception.h"
#include "model/specimen.h"
#include "plot/plots.h"
#include "plot/widgets/spinedit.h"

#include <QSignalBlocker>

#include <algorithm>

namespace vek {

namespace {

// The coordinates a specimen plot is drawn from, in one row.
std::vector<double> drawnFrom(const TSpecimen& s, int number)
{
    std::vector<double> v {static_cast<double>(number), static_cast<double>(s.nLM())};
    for (unsigned i = 1; i <= s.nLM(); ++i) {
        v.push_back(s.getXY3(i, 1));
        v.push_back(s.getXY3(i, 2));
    }
    for (unsigned c = 1; c <= s.nCurves(); ++c) {
        v.push_back(static_cast<double>(s.GetNcurvesI(c)));
        for (unsigned k = 1; k <= s.GetNcurvesI(c); ++k) {
            v.push_back(s.GetCxy3(c, k, 1));
            v.push_back(s.GetCxy3(c, k, 2));
        }
    }
    return v;
}

} // namespace

const TPlotWindowSpec TPlotDataF::Spec
    = {"PlotDataF", "Plot specimens", 10, TPlotOptionsKind::Specimens, WinPlotData, true, true};

TPlotDataF::TPlotDataF(TPlotWindowEnv env, QWidget* parent) : TPlotWindow(Spec, std::move(env), parent)
{
    using C = TPlotCommand;
    buildMenus({
        {"&File",
            {
                {"Save image ...", nullptr, C::SaveImage},
                {"&Print image ...", "Print current plot", C::PrintImage},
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
    resize(720, 600);
}

int TPlotDataF::shown() const { return spinner()->value(); }

void TPlotDataF::optionsChanged()
{
    FOptionsChanged = true;
    redraw();
}

void TPlotDataF::loadPhoto(const std::string& path)
{
    if (path == FPhotoPath)
        return;
    FPhotoPath = path;
    FPhoto = QImage();
    if (path.empty())
        return;
    try {
        // Kept in the format the overlay is drawn in, so that a paint copies
        // it without converting.
        FPhoto = LoadImage24(path).convertToFormat(QImage::Format_RGB32);
    } catch (const EvekException& e) {
        showErrorLater(e.what());
    }
}

std::optional<TPlotCanvas> TPlotDataF::paint()
{
    const TWorkspace& ws = core().workspace();
    const int count = ws.Data ? ws.Data->Count() : 0;
    {
        const QSignalBlocker block(spinner());
        spinner()->setMaximum(std::max(count, 1));
        spinner()->setEnabled(count > 1);
    }
    const TOptions* o = options();
    if (count == 0 || !o) {
        FDrawn.clear();
        loadPhoto({});
        return TPlotCanvas {{}, count == 0 ? QStringLiteral("No specimens are loaded.") : QString()};
    }
    const TSpecimen& s = (*ws.Data)[shown() - 1];
    const std::string path = SpecimenPhotoPath(ws, s);
    std::vector<double> drawn = drawnFrom(s, shown());
    if (!FOptionsChanged && path == FPhotoPath && drawn == FDrawn)
        return std::nullopt; // the view shows just this
    FOptionsChanged = false;
    FDrawn = std::move(drawn);
    loadPhoto(path);
    try {
        return TPlotCanvas {PaintSpecimenPlot(s, FPhoto, *o), {}};
    } catch (const EvekException& e) {
        showErrorLater(e.what());
        return TPlotCanvas {{}, ToQString(e.what())};
    }
}

} // namespace vek
