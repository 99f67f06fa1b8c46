#pragma once

#include "plot/plots.h"
#include "plot/widgets/gridcontrols.h"
#include "plot/widgets/plotwindow.h"

#include <memory>

class QLabel;

namespace vek {

// The consensus plot: the reference configuration of the Consensus and
// Target pages (the consensus or the target), with the aligned specimens'
// landmarks as dots ("Points") and as arrows from the reference ("Vectors").
// The canvas is the view's size. From its "File" menu the reference and the
// aligned specimens are saved as landmark files. "Deformation grid" draws,
// under everything else, the thin-plate-spline grid from the consensus to
// the aligned specimen of the panel's spinner (Consensus page), or from the
// mean of the aligned specimens to the target (Target page).
class TPlotConF : public TPlotWindow {
    Q_OBJECT

public:
    explicit TPlotConF(TPlotWindowEnv env, QWidget* parent = nullptr);

    static const TPlotWindowSpec Spec;

    bool points() const;
    bool vectors() const;

    void SaveConsensusClick();
    void SaveAlignedClick();

    // The deformation grid: shown or not, its magnification asked for, the
    // spinner of the specimen it goes to (shown on the Consensus page only).
    bool gridShown() const;
    void DeformationGridClick();
    void GridMagnificationClick();
    TSpinEdit* gridSpinner() const { return FGridSpin; }
    const TDeformationGrid& grid() const { return *FGrid; }
    const TGridSettings& gridSettings() const { return FGridSettings; }

protected:
    std::optional<TPlotCanvas> paint() override;
    void updateCommands() override;
    bool followsViewSize() const override { return true; }
    // What the window draws; a deformation grid would join it here.
    virtual TConsensusPlot plot() const;

private:
    // Makes the grid for the workspace as it is now and hands it to `plot`.
    void addGrid(TConsensusPlot& plot);
    void placeGridControls();

    QAction* FSaveConsensus = nullptr;
    QAction* FSaveAligned = nullptr;
    QAction* FVectors = nullptr;
    QAction* FPoints = nullptr;
    QAction* FGridItem = nullptr;
    QLabel* FGridLabel = nullptr;
    TSpinEdit* FGridSpin = nullptr;
    TGridSettings FGridSettings;
    std::unique_ptr<TDeformationGrid> FGrid;
};

} // namespace vek
