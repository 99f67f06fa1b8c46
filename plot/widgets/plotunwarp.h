#pragma once

#include "plot/widgets/imagewindow.h"

namespace vek {

// The unwarped-image window: the photographs unwarped onto the reference
// (the consensus or the target), one specimen at a time (the spinner), with
// the reference's landmarks and curves over them when asked. From its "File"
// menu every unwarped image is saved at once.
class TPlotUnwarpF : public TImageWindow {
    Q_OBJECT

public:
    explicit TPlotUnwarpF(TPlotWindowEnv env, QWidget* parent = nullptr);

    static const TPlotWindowSpec Spec;

    void SaveAllUnwarpedClick();

protected:
    TImagePlot source(int number) const override;
    int imageCount() const override;
    QString emptyLine(int number) const override;
    void updateCommands() override;

private:
    QAction* FSaveAll = nullptr;
};

} // namespace vek
