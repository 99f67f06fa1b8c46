/*
 * Draws the consensus plot, with an optional thin-plate-spline deformation grid under it. The
 * constructor reads the grid settings under the "Consensus" key, builds the menus and places a
 * label and a specimen spinner on the control panel. The grid menu items write the settings back
 * at once and redraw. On each paint, the plot is built from the workspace with the Points and
 * Vectors check states. addGrid then refits FGrid, shows or hides the spinner, limits its range
 * and hands the plot a raw pointer to the grid. The result is painted at the view's size on the
 * option set's background colour.
 */
#include "plot/widgets/plotcon.h"

#include "app/plotsources.h"
#include "app/vekoracore.h"
#include "dialogs/widgets/useractions.h"
#include "model/specimen.h"
#include "plot/widgets/imageview.h"
#include "plot/widgets/spinedit.h"

#include <QAction>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

namespace vek {

namespace {

// The grid is drawn in a grey that reads on the plot's light background
// without hiding the dots and arrows drawn over it.
const std::string kGridKey = "Consensus"; // its grid's keys in the settings

const TGridPen kConsensusGridPen {QColor(150, 150, 150), 1};

// The mean of the aligned specimens, landmark by landmark.
std::unique_ptr<TSpecimen> meanOf(const TdataList& aligned)
{
    // Precondition: aligned is not empty, since the landmark count comes from the first specimen;
    // addGrid calls this only when the count is above zero.
    const unsigned n = aligned[0].nLM();
    std::vector<Tcoords> mean(n, Tcoords {0, 0});
    for (const auto& s : aligned)
        for (unsigned i = 0; i < n && i < s->nLM(); ++i) {
            mean[i][0] += s->getXY3(i + 1, 1);
            mean[i][1] += s->getXY3(i + 1, 2);
        }
    // Each sum is divided by the number of specimens, so landmark 1 at x 2 and x 4 in two
    // specimens gives a mean x of 3.
    for (auto& q : mean) {
        q[0] /= aligned.Count();
        q[1] /= aligned.Count();
    }
    return TSpecimen::fromPoints(std::move(mean));
}

} // namespace

const TPlotWindowSpec TPlotConF::Spec = {
    .name = "PlotConF",
    .caption = "Plot consensus",
    .helpContext = 12,
    .options = TPlotOptionsKind::Consensus,
    .flag = WinPlotCon,
    .closeButton = true,
};

TPlotConF::TPlotConF(TPlotWindowEnv env, QWidget* parent)
    : TPlotWindow(Spec, std::move(env), parent),
      FGridSettings(ReadGridSettings(core().settings(), kGridKey, core().decimalChar())),
      FGrid(std::make_unique<TDeformationGrid>())
{
    setCaptionByMode("Consensus", "Target");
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
                PlotMenuSeparator(),
                {"Deformation grid", "Draw the thin-plate-spline grid from the consensus to a specimen or the target",
                    C::Own, [this] { DeformationGridClick(); }, "DeformationGridMenu", true},
                {"Grid magnification ...", "Exaggerate the deformation the grid shows", C::Own,
                    [this] { GridMagnificationClick(); }, "GridMagnificationMenu"},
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
    FGridItem = menuAction(QStringLiteral("DeformationGridMenu"));
    // The check comes from the stored settings, so the grid's shown state carries over to the next
    // session.
    FGridItem->setChecked(FGridSettings.Shown);

    FGridLabel = new QLabel(QStringLiteral("Grid to specimen:"), controlPanel());
    FGridSpin = new TSpinEdit(1, 1, 9, controlPanel());
    FGridSpin->setObjectName(QStringLiteral("GridSpin"));
    FGridSpin->setToolTip(QStringLiteral("Number of the specimen the deformation grid goes to"));
    // With keyboard tracking off, valueChanged fires only when editing ends, so typing "12"
    // redraws once rather than once for each digit.
    FGridSpin->setKeyboardTracking(false);
    FGridLabel->setBuddy(FGridSpin);
    // Every value change redraws, and that paint reruns addGrid with the specimen just chosen.
    connect(FGridSpin, &QSpinBox::valueChanged, this, [this] { redraw(); });
    placeGridControls();
    updateCommands();
}

bool TPlotConF::gridShown() const { return FGridItem->isChecked(); }

void TPlotConF::DeformationGridClick()
{
    // The new check state is written to the settings at once, under this window's key.
    FGridSettings.Shown = FGridItem->isChecked();
    WriteGridSettings(core().settings(), kGridKey, FGridSettings, core().decimalChar());
    redraw();
}

void TPlotConF::GridMagnificationClick()
{
    const auto m = AskGridMagnification(this, FGridSettings.Magnification);
    // When no magnification comes back, the settings and the plot stay as they are.
    if (!m)
        return;
    FGridSettings.Magnification = *m;
    WriteGridSettings(core().settings(), kGridKey, FGridSettings, core().decimalChar());
    // Picking a magnification while the grid is off turns the grid on; DeformationGridClick then
    // writes the settings again with Shown set and redraws, and the return avoids a second redraw.
    if (!FGridItem->isChecked()) {
        FGridItem->setChecked(true);
        DeformationGridClick();
        return;
    }
    redraw();
}

void TPlotConF::placeGridControls()
{
    const int h = controlPanel()->height();
    FGridLabel->adjustSize();
    // The label is centred vertically in the panel; for example, a 30-high panel and a 14-high
    // label put it at y 8. The spinner sits 6 pixels to its right and is at least 80 wide.
    FGridLabel->move(8, (h - FGridLabel->height()) / 2);
    const QSize size = FGridSpin->sizeHint();
    FGridSpin->setGeometry(
        8 + FGridLabel->width() + 6, (h - size.height()) / 2, std::max(size.width(), 80), size.height());
}

void TPlotConF::addGrid(TConsensusPlot& plot)
{
    const TWorkspace& ws = core().workspace();
    const bool consensusPage = ws.Mode() == TMode::Consensus;
    const int count = ws.reference().AlignedData() ? ws.reference().AlignedData()->Count() : 0;
    // The spinner appears only on the Consensus page, with the grid on and at least one aligned
    // specimen; on the Target page the grid does not depend on it.
    const bool spinner = gridShown() && consensusPage && count > 0;
    FGridLabel->setVisible(spinner);
    FGridSpin->setVisible(spinner);
    {
        // Signals are blocked because narrowing the range can clamp the value, which would
        // otherwise emit valueChanged and ask for a redraw from inside a paint.
        const QSignalBlocker block(FGridSpin);
        // The maximum stays at least 1 even when nothing is aligned.
        FGridSpin->setMaximum(std::max(count, 1));
    }
    // Clearing the grid here keeps an earlier grid from lingering, and plot.Grid stays unset, so
    // nothing is drawn under the plot.
    if (!gridShown() || !ws.reference().RefConfig() || count == 0) {
        FGrid->Clear();
        return;
    }
    std::optional<std::string> error;
    const TGridLayout layout = GridLayoutFor(FGridSettings.Magnification);
    if (consensusPage) {
        // The spinner is 1-based and the list is 0-based, so a spinner value of 3 picks element 2;
        // the clamp keeps the index inside the list.
        const TSpecimen& specimen = (*ws.reference().AlignedData())[std::clamp(FGridSpin->value(), 1, count) - 1];
        error = FGrid->Update(*ws.reference().RefConfig(), specimen, layout, TGridFit::Similarity);
    } else {
        // On the Target page the grid runs from the mean of the aligned specimens to the
        // reference; the temporary mean lives until the end of this statement, which covers the
        // Update call.
        error = FGrid->Update(
            *meanOf(*ws.reference().AlignedData()), *ws.reference().RefConfig(), layout, TGridFit::Similarity);
    }
    // A fitting error is reported through showErrorLater, and the grid is still handed to the
    // plot.
    if (error)
        showErrorLater(*error);
    plot.Grid = FGrid.get();
    plot.GridPen = kConsensusGridPen;
}

bool TPlotConF::points() const { return FPoints->isChecked(); }
bool TPlotConF::vectors() const { return FVectors->isChecked(); }

void TPlotConF::SaveConsensusClick() { actions().SaveConsensus(); }
void TPlotConF::SaveAlignedClick() { actions().SaveAligned(); }

void TPlotConF::updateCommands()
{
    if (!FSaveConsensus)
        return; // the menus are being built
    const TViewState& v = core().view();
    FSaveConsensus->setEnabled(v.usable(TCommand::SaveConsensus));
    FSaveAligned->setEnabled(v.usable(TCommand::SaveAligned));
}

// Virtual so that a subclass can change what is drawn; paint adds the grid to whatever this
// returns.
TConsensusPlot TPlotConF::plot() const { return ConsensusPlotOf(core().workspace(), points(), vectors()); }

std::optional<TPlotCanvas> TPlotConF::paint()
{
    // If the option set is missing or not a consensus set, the canvas is left empty.
    const auto* o = dynamic_cast<const TOptionsConsen*>(options());
    if (!o)
        return TPlotCanvas {};
    TConsensusPlot p = plot();
    addGrid(p);
    // The option dialog's background colour fills the plot.
    return TPlotCanvas {
        PaintConsensusPlot(p, *o, view()->size().expandedTo({1, 1}), ColorFromSetting(o->BackgroundColor)), {}};
}

} // namespace vek
