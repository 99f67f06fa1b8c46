#pragma once

#include "plot/plots.h"
#include "plot/widgets/plotwindow.h"

namespace vek {

// The consensus plot: the reference configuration of the Consensus and
// Target pages (the consensus or the target), with the aligned specimens'
// landmarks as dots ("Points") and as arrows from the reference ("Vectors").
// The canvas is the view's size. From its "File" menu the reference and the
// aligned specimens are saved as landmark files.
class TPlotConF : public TPlotWindow {
    Q_OBJECT

public:
    explicit TPlotConF(TPlotWindowEnv env, QWidget* parent = nullptr);

    static const TPlotWindowSpec Spec;

    bool points() const;
    bool vectors() const;

    void SaveConsensusClick();
    void SaveAlignedClick();

protected:
    std::optional<TPlotCanvas> paint() override;
    void updateCommands() override;
    bool followsViewSize() const override { return true; }
    // What the window draws; a deformation grid would join it here.
    virtual TConsensusPlot plot() const;

private:
    QAction* FSaveConsensus = nullptr;
    QAction* FSaveAligned = nullptr;
    QAction* FVectors = nullptr;
    QAction* FPoints = nullptr;
};

} // namespace vek
