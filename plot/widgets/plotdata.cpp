/*
 * Draws the specimen chosen on the window's spinner over its photograph, with an optional
 * deformation grid from the reference configuration to it. paint records the coordinates it drew
 * from in one row, adding the reference's when the grid is on, along with the photo path. If the
 * options, the path and that row are all unchanged, it returns nothing and the view keeps its
 * picture. optionsChanged forces the next paint to draw again. loadPhoto reads the file only when
 * the path changes. Grid settings are read and written under the "Specimens" key.
 */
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

const std::string kGridKey = "Specimens"; // its grid's keys in the settings

// A yellow that stands out on most photographs.
const TGridPen kSpecimenGridPen {QColor(255, 220, 0), 1};

// The coordinates a specimen plot is drawn from, in one row.
std::vector<double> drawnFrom(const TSpecimen& s, int number)
{
    // The row starts with the specimen number and landmark count, then gives x and y for each
    // landmark. Each curve follows as its point count and then its points; for example, specimen 2
    // with one landmark at (5, 7) and no curves gives {2, 1, 5, 7}. The number is included so that
    // moving to a specimen with the same coordinates still counts as a change. The reference is
    // passed number 0.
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

const TPlotWindowSpec TPlotDataF::Spec = {
    .name = "PlotDataF",
    .caption = "Plot specimens",
    .helpContext = 10,
    .options = TPlotOptionsKind::Specimens,
    .flag = WinPlotData,
    .spinner = true,
    .closeButton = true,
};

TPlotDataF::TPlotDataF(TPlotWindowEnv env, QWidget* parent)
    : TPlotWindow(Spec, std::move(env), parent),
      FGridSettings(ReadGridSettings(core().settings(), kGridKey, core().decimalChar())),
      FGrid(std::make_unique<TDeformationGrid>())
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
                PlotMenuSeparator(),
                {"Deformation grid", "Draw the thin-plate-spline grid from the consensus to this specimen", C::Own,
                    [this] { DeformationGridClick(); }, "DeformationGridMenu", true},
                {"Grid magnification ...", "Exaggerate the deformation the grid shows", C::Own,
                    [this] { GridMagnificationClick(); }, "GridMagnificationMenu"},
            }},
        {"&Help",
            {
                {"&Contents", "Show contents of help file", C::HelpContents},
                PlotMenuSeparator(),
                {"&About", nullptr, C::About},
            }},
    });
    FGridItem = menuAction(QStringLiteral("DeformationGridMenu"));
    FGridMagnification = menuAction(QStringLiteral("GridMagnificationMenu"));
    FGridItem->setChecked(FGridSettings.Shown);
    updateCommands();
    resize(720, 600);
}

// While there is no reference the item is disabled, and the grid counts as hidden even if the item
// is still checked.
bool TPlotDataF::gridShown() const { return FGridItem->isChecked() && FGridItem->isEnabled(); }

void TPlotDataF::updateCommands()
{
    if (!FGridItem)
        return; // the menus are being built
    // the grid starts from the consensus or the target
    const bool reference = core().workspace().reference().RefConfig() != nullptr;
    // The grid needs a consensus or target to start from, so both items are usable only when a
    // reference configuration exists.
    FGridItem->setEnabled(reference);
    FGridMagnification->setEnabled(reference);
}

void TPlotDataF::DeformationGridClick()
{
    FGridSettings.Shown = FGridItem->isChecked();
    WriteGridSettings(core().settings(), kGridKey, FGridSettings, core().decimalChar());
    // This goes through optionsChanged rather than redraw because a new magnification leaves the
    // drawn coordinates the same, and paint would otherwise skip the drawing.
    optionsChanged();
}

void TPlotDataF::GridMagnificationClick()
{
    const auto m = AskGridMagnification(this, FGridSettings.Magnification);
    if (!m)
        return;
    FGridSettings.Magnification = *m;
    // Picking a magnification also turns the grid on; DeformationGridClick stores that setting and
    // forces the redraw.
    FGridItem->setChecked(true);
    DeformationGridClick();
}

int TPlotDataF::shown() const { return spinner()->value(); }

void TPlotDataF::showSpecimen(int number)
{
    const TWorkspace& ws = core().workspace();
    const int count = ws.data().Data() ? ws.data().Data()->Count() : 0;
    {
        // Signals are blocked so that setting the range and the value does not trigger a redraw of
        // its own; the one redraw comes after.
        const QSignalBlocker block(spinner());
        spinner()->setMaximum(std::max(count, 1));
        spinner()->setEnabled(count > 1);
        // The value is clamped to between 1 and the specimen count; for example, asking for 7 with
        // 5 specimens shows 5, and with no specimens the value is 1.
        spinner()->setValue(std::clamp(number, 1, std::max(count, 1)));
    }
    redraw();
}

void TPlotDataF::optionsChanged()
{
    FOptionsChanged = true;
    redraw();
}

void TPlotDataF::loadPhoto(const std::string& path)
{
    // The path is stored before loading, so a file that fails to load leaves an empty photo and is
    // not tried again on every paint with the same path.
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
    const int count = ws.data().Data() ? ws.data().Data()->Count() : 0;
    {
        // The range is set again here because the specimen count may have changed; Qt lowers the
        // spinner's value along with its maximum, so shown() - 1 stays a valid index while count
        // is above zero.
        const QSignalBlocker block(spinner());
        spinner()->setMaximum(std::max(count, 1));
        spinner()->setEnabled(count > 1);
    }
    const TOptions* o = options();
    if (count == 0 || !o) {
        // Clearing the recorded coordinates and photo makes sure the next paint with specimens
        // draws rather than being skipped. The message appears only when no specimens are loaded;
        // a missing option set gives an empty message.
        FDrawn.clear();
        loadPhoto({});
        return TPlotCanvas {{}, count == 0 ? QStringLiteral("No specimens are loaded.") : QString()};
    }
    const TSpecimen& s = (*ws.data().Data())[shown() - 1];
    const std::string path = SpecimenPhotoPath(ws, s);
    std::vector<double> drawn = drawnFrom(s, shown());
    const TDeformationGrid* grid = nullptr;
    if (gridShown() && ws.reference().RefConfig()) {
        // the grid follows the consensus as well
        const std::vector<double> ref = drawnFrom(*ws.reference().RefConfig(), 0);
        drawn.insert(drawn.end(), ref.begin(), ref.end());
        if (const auto error = FGrid->Update(
                *ws.reference().RefConfig(), s, GridLayoutFor(FGridSettings.Magnification), TGridFit::Similarity))
            showErrorLater(*error);
        grid = FGrid.get();
    } else {
        FGrid->Clear();
    }
    // Returning nothing tells the view to keep what it already shows.
    if (!FOptionsChanged && path == FPhotoPath && drawn == FDrawn)
        return std::nullopt; // the view shows just this
    FOptionsChanged = false;
    FDrawn = std::move(drawn);
    loadPhoto(path);
    try {
        // If painting throws, the result is a canvas holding only the exception's text, and the
        // same text goes to the error box.
        return TPlotCanvas {PaintSpecimenPlot(s, FPhoto, *o, grid, kSpecimenGridPen), {}};
    } catch (const EvekException& e) {
        showErrorLater(e.what());
        return TPlotCanvas {{}, ToQString(e.what())};
    }
}

} // namespace vek
