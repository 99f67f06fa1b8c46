/*
 * Paints an image window's canvas only when what it shows has changed. paint sets the spinner's
 * range from imageCount and takes the image for the shown number from source. It then compares a
 * TDrawn record of number, image cache key, landmark switch and flattened landmarks with the
 * record of the last paint. An equal record returns no canvas unless optionsChanged has set
 * FOptionsChanged.
 */
#include "plot/widgets/imagewindow.h"

#include "model/specimen.h"
#include "plot/widgets/spinedit.h"

#include <QAction>
#include <QShowEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace vek {

namespace {

// The landmarks and curves of a configuration, in one row.
std::vector<double> coordinatesOf(const TSpecimen* s)
{
    if (!s)
        return {};
    // Each count is stored before its points, so points moved between curves with the same
    // coordinates still compare unequal.
    std::vector<double> v {static_cast<double>(s->nLM())};
    for (unsigned i = 1; i <= s->nLM(); ++i) {
        v.push_back(s->getXY3(i, 1));
        v.push_back(s->getXY3(i, 2));
    }
    for (unsigned c = 1; c <= s->nCurves(); ++c) {
        v.push_back(static_cast<double>(s->GetNcurvesI(c)));
        for (unsigned k = 1; k <= s->GetNcurvesI(c); ++k) {
            v.push_back(s->GetCxy3(c, k, 1));
            v.push_back(s->GetCxy3(c, k, 2));
        }
    }
    return v;
}

} // namespace

TImageWindow::TImageWindow(const TPlotWindowSpec& spec, TPlotWindowEnv env, QWidget* parent)
    : TPlotWindow(spec, std::move(env), parent)
{
    if (spinner())
        spinner()->setToolTip(QString()); // the image windows' spinners have no hint
}

TPlotMenuItem TImageWindow::showLandmarksItem()
{
    // The name is what showLandmarksAction looks up; toggling only redraws, and paint reads the
    // check state then.
    return {"Show landmarks", nullptr, TPlotCommand::Own, [this] { redraw(); }, "ShowLandmarksMenu", true};
}

int TImageWindow::shown() const { return spinner() ? spinner()->value() : 1; }

bool TImageWindow::showLandmarks() const
{
    const QAction* a = showLandmarksAction();
    return a && a->isChecked();
}

void TImageWindow::optionsChanged()
{
    FOptionsChanged = true;
    redraw();
}

void TImageWindow::showEvent(QShowEvent* event)
{
    // Each time the window is shown it starts at the first image.
    if (spinner() && !event->spontaneous()) {
        // Blocked, so returning to image 1 sends no change signal from the spinner.
        const QSignalBlocker block(spinner());
        spinner()->setValue(1);
    }
    TPlotWindow::showEvent(event);
}

std::optional<TPlotCanvas> TImageWindow::paint()
{
    if (TSpinEdit* spin = spinner()) {
        const int count = imageCount();
        const QSignalBlocker block(spin);
        // Signals are blocked while the range and enabled state change, and the range is at least
        // 1 even with no images.
        spin->setMaximum(std::max(count, 1));
        spin->setEnabled(count > 1);
    }
    const int number = shown();
    const TImagePlot plot = source(number);
    const TOptions* o = options();
    if (plot.image.isNull() || !o) {
        // Forgetting FDrawn makes the next real image draw even if it matches what was drawn
        // before.
        FDrawn.reset();
        return TPlotCanvas {{}, plot.image.isNull() ? emptyLine(number) : QString()};
    }
    TDrawn drawn {number, plot.image.cacheKey(), showLandmarks(), {}, {}};
    // Landmarks are compared only while they are shown, so editing them with the box unchecked
    // draws nothing new.
    if (drawn.landmarks) {
        drawn.config = coordinatesOf(plot.config);
        drawn.selected = plot.SelectedLM;
    }
    if (!FOptionsChanged && FDrawn == drawn)
        return std::nullopt; // the view shows just this
    FOptionsChanged = false;
    FDrawn = std::move(drawn);
    return TPlotCanvas {PaintImagePlot(plot, *o, showLandmarks()), {}};
}

} // namespace vek
