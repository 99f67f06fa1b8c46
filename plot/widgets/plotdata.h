#pragma once

#include "plot/widgets/gridcontrols.h"
#include "plot/widgets/plotwindow.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace vek {

// The specimen plot: one specimen of the data at a time, chosen with the
// spinner, over its own photograph in the image's pixel grid, with its
// landmarks and curves. The photograph is loaded when the specimen shown
// changes, not on every paint; one that cannot be read is reported once and
// the specimen is drawn on a plain frame. Once there is a consensus (or a
// target), "Deformation grid" draws the thin-plate-spline grid from it to
// the specimen shown, under the landmarks.
class TPlotDataF : public TPlotWindow {
    Q_OBJECT

public:
    explicit TPlotDataF(TPlotWindowEnv env, QWidget* parent = nullptr);

    static const TPlotWindowSpec Spec;

    // The number of the specimen shown, from 1.
    int shown() const;
    // Shows specimen `number` (from 1) of the data.
    void showSpecimen(int number);
    // The file of the photograph loaded last (empty: none).
    const std::string& photoPath() const { return FPhotoPath; }

    bool gridShown() const;
    void DeformationGridClick();
    void GridMagnificationClick();
    const TDeformationGrid& grid() const { return *FGrid; }
    const TGridSettings& gridSettings() const { return FGridSettings; }

protected:
    std::optional<TPlotCanvas> paint() override;
    void optionsChanged() override;
    void updateCommands() override;

private:
    // Loads the photograph when it is another file than the one loaded.
    void loadPhoto(const std::string& path);

    std::string FPhotoPath;
    QImage FPhoto;
    // What the canvas shown was drawn from; the same again draws nothing new.
    std::vector<double> FDrawn;
    bool FOptionsChanged = true;
    QAction* FGridItem = nullptr;
    QAction* FGridMagnification = nullptr;
    TGridSettings FGridSettings;
    std::unique_ptr<TDeformationGrid> FGrid;
};

} // namespace vek
