#pragma once

#include "plot/widgets/plotwindow.h"

#include <string>

namespace vek {

// The estimated-configuration plot: the target configurations of the
// Targets page, one at a time (the spinner), each on a white canvas at one
// pixel per data unit, sized so that every configuration fits. From its
// "File" menu the targets are saved as a landmark file.
class TPlotEstimatedConfigsF : public TPlotWindow {
    Q_OBJECT

public:
    // Sets the margins of its option set to 20 (in memory).
    explicit TPlotEstimatedConfigsF(TPlotWindowEnv env, QWidget* parent = nullptr);

    static const TPlotWindowSpec Spec;

    int shown() const;
    void SaveEstimatedConfigsClick();

protected:
    std::optional<TPlotCanvas> paint() override;
    void updateCommands() override;
    TDefaultsDialog defaultsDialog() const override { return TDefaultsDialog::Close; }
    void showEvent(QShowEvent* event) override;

private:
    QAction* FSaveConfigs = nullptr;
    std::string FErrorShown; // the canvas error reported last
};

} // namespace vek
