#pragma once

#include "plot/shapeplots.h"
#include "plot/widgets/plotwindow.h"

#include <QFutureWatcher>

#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QSlider;
class QTimer;

namespace vek {

class TDeformationGrid;
class TMorphPreview;
class TShapePreviewView;
class TShapeVariationOptions;

// The shape variation window ("Shape variation ..."): the scores of the
// specimens on two components chosen in the control panel (PC1 and PC2 at
// first) as a scatter plot beside the percent of variance of each
// component, dots coloured by group with a legend once a groups file is
// read; the number and ID of the specimen under the mouse, and a click that
// opens the specimen plot at it. Below, a slider from -3 to +3 standard
// deviations along the component chosen beside it shows the configuration
// there (over the faint consensus and the deformation grid from it) and,
// once the average image is made, the average warped to it: a reduced image
// while the slider moves, the full image, made on a worker thread, once it
// rests. Its saves (scores, variance, shapes, the images at the ends of the
// component, the morph GIF, the group images) go through the program's
// dialogs; the view's picture saves, prints and copies as in every plot
// window. The analysis is the workspace's (TShapeResults): the window keeps
// only what it draws, made again when a generation it was made from moves.
class TShapeVariationF : public TPlotWindow {
    Q_OBJECT

public:
    explicit TShapeVariationF(TPlotWindowEnv env, QWidget* parent = nullptr);
    ~TShapeVariationF() override;

    static const TPlotWindowSpec Spec;

    // Runs the analysis when the consensus has none yet (the window shows
    // it once the step has ended).
    void analyse();
    // What a click on a dot does with the specimen's number (from 1): the
    // main window opens the specimen plot.
    void setOpenSpecimen(std::function<void(int number)> open) { FOpenSpecimen = std::move(open); }

    // The axes of the scatter plot and the slider's component (1-based; the
    // y axis 0 when there is one component only).
    int xComponent() const;
    int yComponent() const;
    int sliderComponent() const;
    void setAxes(int x, int y);
    void setSliderComponent(int component);
    QComboBox* xAxisBox() const { return FXAxis; }
    QComboBox* yAxisBox() const { return FYAxis; }
    QComboBox* componentBox() const { return FComponent; }
    QSlider* slider() const { return FSlider; }
    // The slider's place in standard deviations.
    double sliderSds() const;
    // The specimen (0-based) whose dot lies under a point of the view, or -1.
    int specimenAt(QPoint viewPoint) const;
    // The preview under the slider as it is drawn now, and what the image in
    // it is: none, the reduced frame, or the full morph.
    enum class TMorphShown { None, Reduced, Full };
    const QImage& previewCanvas() const;
    TMorphShown morphShown() const { return FMorphShown; }
    // True while a full morph is being made on the worker thread.
    bool morphPending() const { return FWatcher.isRunning(); }

    // The window's own commands.
    void GroupsClick();
    void SaveScoresClick();
    void SaveVarianceClick();
    void SaveShapesClick();
    void SaveEndImagesClick();
    void SaveMorphClick();
    void SaveGroupImagesClick();

protected:
    std::optional<TPlotCanvas> paint() override;
    void updateCommands() override;
    void optionsChanged() override;
    bool followsViewSize() const override { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TShapeVariationOptions* shapeOptions() const;
    TScoresPlot scoresPlot() const;
    // The component lists follow the analysis.
    void fillComponents();
    // The preview for the slider as it is: the reduced frame, or the full
    // morph once it is made for this place.
    void updatePreview();
    // The full morph of the slider's place, on the worker thread.
    void startFullMorph();
    void morphFinished();
    void placePanelControls();
    void hover(int specimen);

    QComboBox* FXAxis = nullptr;
    QComboBox* FYAxis = nullptr;
    QComboBox* FComponent = nullptr;
    QSlider* FSlider = nullptr;
    QLabel* FSdLabel = nullptr;
    QWidget* FLower = nullptr;
    TShapePreviewView* FPreview = nullptr;
    QTimer* FSettle = nullptr;
    QAction* FGroupsItem = nullptr;
    std::vector<std::pair<QAction*, TCommand>> FOwnCommands;

    std::function<void(int)> FOpenSpecimen;
    QString FViewTip; // the view's own, away from the dots
    int FHighlight = -1;
    QPoint FPressedAt;
    bool FPressed = false;

    // What the lists and caches were made from (generations).
    std::pair<std::uint64_t, std::uint64_t> FComponentsOf {0, 0}; // shapes, reference
    std::pair<std::uint64_t, std::uint64_t> FMorphSourceOf {0, 0}; // images, reference
    std::unique_ptr<TMorphPreview> FMorph;
    std::unique_ptr<TDeformationGrid> FGrid;
    // The full morph and the place it was made for.
    struct TFullKey {
        std::uint64_t images = 0, reference = 0, shapes = 0;
        int component = 0, step = 0;
        bool operator==(const TFullKey&) const = default;
    };
    TFullKey currentKey() const;
    QImage FFull;
    TFullKey FFullKey;
    TFullKey FPendingKey;
    QFutureWatcher<QImage> FWatcher;
    TMorphShown FMorphShown = TMorphShown::None;
};

} // namespace vek
