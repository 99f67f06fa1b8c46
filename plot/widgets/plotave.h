#pragma once

#include "plot/widgets/imagewindow.h"

#include <functional>

namespace vek {

// The average-image window: the average of the unwarped images, with the
// reference's landmarks over it when asked (no curves). Closing it only
// hides it, with its option dialog left as it is; the next "Average image"
// shows it again with the average as it is then. From its "File" menu the
// reference and the aligned specimens are saved as landmark files, as from
// the consensus plot.
class TPlotAveF : public TImageWindow {
    Q_OBJECT

public:
    explicit TPlotAveF(TPlotWindowEnv env, QWidget* parent = nullptr);

    static const TPlotWindowSpec Spec;

    void SaveConsensusClick();
    void SaveAlignedClick();
    // "Standard deviation image", "Coverage image": open those windows
    // through `open` (the main window's, which keeps them).
    void setOpenWindow(std::function<void(TWindowFlag)> open) { FOpenWindow = std::move(open); }
    // "Average covered pixels only" (a check item, kept in the settings).
    void CoveredAverageClick();

protected:
    TImagePlot source(int number) const override;
    QString emptyLine(int number) const override;
    void updateCommands() override;

private:
    QAction* FSaveConsensus = nullptr;
    QAction* FSaveAligned = nullptr;
    QAction* FDeviation = nullptr;
    QAction* FCoverage = nullptr;
    QAction* FCovered = nullptr;
    std::function<void(TWindowFlag)> FOpenWindow;
};

} // namespace vek
