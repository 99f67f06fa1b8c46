#pragma once

#include "plot/widgets/imagewindow.h"

namespace vek {

// The windows of the average window's "Standard deviation image" and
// "Coverage image": the image of the last average, made with it, with save,
// print and copy of the image as it is (its text, the scale or the number of
// images, goes into the file where the format has text). They share the
// average's option set and draw no landmarks.
class TPlotSpreadF : public TImageWindow {
    Q_OBJECT

protected:
    TPlotSpreadF(const TPlotWindowSpec& spec, TPlotWindowEnv env, QWidget* parent);
};

// Per pixel and channel, the standard deviation of the unwarped images,
// scaled so that the largest is 255.
class TPlotDeviationF : public TPlotSpreadF {
    Q_OBJECT

public:
    explicit TPlotDeviationF(TPlotWindowEnv env, QWidget* parent = nullptr);
    static const TPlotWindowSpec Spec;

protected:
    TImagePlot source(int number) const override;
    QString emptyLine(int number) const override;
};

// Per pixel, grey: how many unwarped images cover it, white for all.
class TPlotCoverageF : public TPlotSpreadF {
    Q_OBJECT

public:
    explicit TPlotCoverageF(TPlotWindowEnv env, QWidget* parent = nullptr);
    static const TPlotWindowSpec Spec;

protected:
    TImagePlot source(int number) const override;
    QString emptyLine(int number) const override;
};

} // namespace vek
