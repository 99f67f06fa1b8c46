#pragma once

#include "plot/widgets/imagewindow.h"

namespace vek {

// The estimated-image window: the image estimated for each target of the
// Targets page, one at a time (the spinner), with that target's landmarks
// and curves over it when asked. From its "File" menu every estimated image
// is saved with a landmark file of the targets.
class TPlotEstimImageF : public TImageWindow {
    Q_OBJECT

public:
    explicit TPlotEstimImageF(TPlotWindowEnv env, QWidget* parent = nullptr);

    static const TPlotWindowSpec Spec;

    void SaveEstimatesClick();
    // "Plot options...": the dialog, its controls filled from the option set
    // each time.
    void PlotOptionsClick();

protected:
    TImagePlot source(int number) const override;
    int imageCount() const override;
    QString emptyLine(int number) const override;
    void updateCommands() override;
    TDefaultsDialog defaultsDialog() const override { return TDefaultsDialog::Refill; }

private:
    QAction* FSaveEstimates = nullptr;
};

} // namespace vek
