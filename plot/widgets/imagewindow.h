#pragma once

#include "plot/plots.h"
#include "plot/widgets/plotwindow.h"

#include <optional>
#include <vector>

namespace vek {

// The base of the image windows (unwarped, average and estimated images): an
// image of the workspace, with the landmarks of its configuration drawn over
// a copy while "Show landmarks" is checked. The stored image is never drawn
// into: unchecking shows it bare at once, and "Save current image ...",
// "Print" and "Copy" take what the view shows. A window with a spinner
// starts at the first image each time it is shown; an image that is not
// there (a specimen that names no photograph) gives an empty view with a
// line saying so.
class TImageWindow : public TPlotWindow {
    Q_OBJECT

public:
    // The number of the image shown, from 1 (always 1 without a spinner).
    int shown() const;
    bool showLandmarks() const;
    QAction* showLandmarksAction() const { return menuAction(QStringLiteral("ShowLandmarksMenu")); }

protected:
    TImageWindow(const TPlotWindowSpec& spec, TPlotWindowEnv env, QWidget* parent);

    // The "Show landmarks" item of a window's menu table: a check item,
    // unchecked when the window is made.
    TPlotMenuItem showLandmarksItem();

    // What the window shows at image `number`, read from the workspace now.
    virtual TImagePlot source(int number) const = 0;
    // How many images the spinner chooses from.
    virtual int imageCount() const { return 1; }
    // The line of an empty view when there is no image at `number`.
    virtual QString emptyLine(int number) const = 0;

    std::optional<TPlotCanvas> paint() override;
    void optionsChanged() override;
    void showEvent(QShowEvent* event) override;

private:
    // What the image shown was made from: the same again draws nothing new.
    struct TDrawn {
        int number = 0;
        qint64 image = 0;
        bool landmarks = false;
        std::vector<double> config;
        TLandmarkSet selected;
        bool operator==(const TDrawn&) const = default;
    };
    std::optional<TDrawn> FDrawn;
    bool FOptionsChanged = true;
};

} // namespace vek
