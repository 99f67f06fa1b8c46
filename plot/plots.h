#pragma once

#include "plot/deformationgrid.h"
#include "plot/render.h"

#include <QColor>
#include <QImage>
#include <QSize>

class QPainter;

namespace vek {

class TdataList;
class TSpecimen;

// The paints of the plot and image windows, one call each: the window (or
// vekora-cli) hands the data it reads from the workspace at that moment,
// the option set and the canvas size, and gets the canvas. Nothing is kept
// between paints and nothing is written into the option sets.

// The data window of a scaled plot (the reference's bounds).
struct TDataWindow {
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

// What the consensus (or target) plot draws.
struct TConsensusPlot {
    const TSpecimen* RefConfig = nullptr; // none: only the background
    TDataWindow RefBounds;
    const TdataList* AlignedData = nullptr; // may be none
    int DeltaX = 0, DeltaY = 0; // image-adjustment shifts of the data window
    TLandmarkSet SelectedLM = AllLandmarks();
    bool Points = false; // the aligned specimens' landmarks as dots
    bool Vectors = false; // arrows from the reference to each specimen's landmark
    // A deformation grid made for configurations in the plot's data
    // coordinates, drawn under everything else; none, or one not ready,
    // draws nothing.
    const TDeformationGrid* Grid = nullptr;
    TGridPen GridPen;
};

// The consensus plot on a canvas of `size`, filled with `background` (the
// windows pass their dialog-face colour). The grid, then landmark by landmark: the
// reference dot, its number at (X + R + 2, Y - 2R + 4), then each aligned
// specimen's dot (fill inverted) and arrow. Landmarks above 255 are never
// drawn.
QImage PaintConsensusPlot(const TConsensusPlot& plot, const TOptionsConsen& options, QSize size, QColor background);
void DrawConsensusPlot(
    QPainter& painter, const TConsensusPlot& plot, const TOptionsConsen& options, QSize size, QColor background);

// The canvas of a specimen that names no photograph: the frame from (0, 0)
// to its largest coordinates and 10 pixels beyond, at least 1 x 1.
QSize SpecimenFrameSize(const TSpecimen& specimen);

// The specimen plot: a copy of the specimen's photograph with its landmarks,
// labels (at (X + R, Y - 2R)) and curves in the image's pixel grid, over the
// deformation grid when one is given (made onto the specimen, usually with
// TGridFit::Similarity). A null photograph gives the specimen's frame
// (SpecimenFrameSize) filled with BackgroundColor; that frame raises
// EvekException when coordinates would make it larger than the image
// pipeline's limit.
QImage PaintSpecimenPlot(const TSpecimen& specimen, const QImage& photo, const TOptions& options,
    const TDeformationGrid* grid = nullptr, const TGridPen& gridPen = {});

// The canvas of the estimated-configuration plot, computed when the window
// is shown (and again when its margins change): large enough for every
// configuration, one pixel per data unit.
struct TEstimatedConfigsFrame {
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0; // over every configuration
    double originX = 0; // 0, or min_x when that is negative
    int xMargin = 0, yMargin = 0;
    int ActualWidth = 0, ActualHeight = 0;
};

// Raises EvekException when the configurations would need a canvas beyond
// the image pipeline's size limit, or when there are none.
TEstimatedConfigsFrame EstimatedConfigsFrame(const TdataList& configs, const TOptions& options);

// One estimated configuration on a white canvas of the frame's size:
// X = xMargin + round(x), Y = yMargin + round(max_y - y).
QImage PaintEstimatedConfigPlot(const TSpecimen& config, const TEstimatedConfigsFrame& frame, const TOptions& options);

// The overlays of the image windows: a copy of the image with the landmarks
// of the configuration drawn in the image mapping with height outHeight. The
// stored image is never drawn into.
//
// Unwarped-image window: RefConfig's landmarks in SelectedLM, and its curves.
QImage PaintUnwarpedImage(const QImage& image, const TSpecimen& RefConfig, const TOptions& options, int outHeight,
    const TLandmarkSet& SelectedLM);
// Average-image window: every landmark of RefConfig, no curves.
QImage PaintAverageImage(const QImage& image, const TSpecimen& RefConfig, const TOptions& options, int outHeight);
// Estimated-image window: the matching estimated configuration's landmarks
// in SelectedLM, and its curves.
QImage PaintEstimatedImage(const QImage& image, const TSpecimen& config, const TOptions& options, int outHeight,
    const TLandmarkSet& SelectedLM);

// What an image window shows: a stored image (shared with its list, never
// drawn into) and the configuration whose landmarks go over it.
enum class TImagePlotKind { Unwarped, Average, Estimated };
struct TImagePlot {
    TImagePlotKind kind = TImagePlotKind::Unwarped;
    QImage image; // null: nothing to show
    const TSpecimen* config = nullptr; // none: no landmarks to draw
    TLandmarkSet SelectedLM = AllLandmarks(); // the average image draws every landmark
};

// The image as its window shows it: the stored image itself while the
// landmarks are hidden, else a copy with the window's overlay drawn in the
// image mapping of the image's own height (the unwarped and average images
// all have the height of their run, each estimated image that of its
// target).
QImage PaintImagePlot(const TImagePlot& plot, const TOptions& options, bool showLandmarks);

} // namespace vek
