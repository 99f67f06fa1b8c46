#pragma once

#include "plot/render.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace vek {

class TDeformationGrid;
class TSpecimen;
struct TShapeVariation;
struct TSpecimenGroups;

// The drawings of the shape variation window, for the window and for
// anything else that draws them (Qt Gui only).

// The colour of group g (0-based) in the scores plot and its legend: a
// dozen colours that tell apart on a light background, then again.
QColor GroupColor(int group);

// What the scores plot draws: each specimen's scores on two components as
// a dot (coloured by its group, with a legend, when there are groups), and
// beside it the percent of variance of each component as bars.
struct TScoresPlot {
    const TShapeVariation* Pca = nullptr; // none: only the background
    int XComponent = 1; // 1-based
    int YComponent = 2; // 1-based; 0 (a study of one component): the dots on a line
    const TSpecimenGroups* Groups = nullptr;
    int Highlight = -1; // 0-based specimen drawn with a ring (under the mouse)
    char Decimal = '.'; // of the numbers on the axes and in their titles
};

// At most this many components get a bar; the chart says how many more
// there are.
inline constexpr int kMaxVarianceBars = 20;

// Where the parts of the scores plot lie on a canvas.
struct TScoresLayout {
    QRect Scatter; // the scatter's box, axes at its left and bottom edges
    QRect Bars; // the bar chart's box
    double MinX = 0, MaxX = 1, MinY = 0, MaxY = 1; // the scatter's data window
    // A score pair on the canvas.
    QPointF map(double x, double y) const;
};
TScoresLayout ScoresLayoutOf(const TScoresPlot& plot, QSize size);

// The scores plot on a canvas of `size`, the dots with the option set's
// radius (at least 2) and, without groups, its point colour.
QImage PaintScoresPlot(const TScoresPlot& plot, const TOptions& options, QSize size, QColor background);

// The specimen (0-based) whose dot is nearest to a canvas point, within
// its radius and a few pixels; -1 when none is.
int ScoresPlotSpecimenAt(const TScoresPlot& plot, const TOptions& options, QSize size, QPointF point);

// What the preview under the slider draws: on the left the configuration
// at the slider (dots of the option set over the faint consensus and the
// deformation grid from the consensus to it), on the right the average
// image warped to it, scaled to fit (or a line of text in its place).
struct TShapePreview {
    const TSpecimen* Consensus = nullptr; // none: only the background
    const TSpecimen* Shape = nullptr;
    const TDeformationGrid* Grid = nullptr; // made from Consensus to Shape
    QImage Morph;
    QString Message; // where there is no Morph
    QString Caption; // "PC1 at +1.5 SD"
};

// The preview on a canvas of `size` logical pixels at `ratio` device pixels
// each (so that it stays sharp on a scaled screen).
QImage PaintShapePreview(
    const TShapePreview& preview, const TOptions& options, QSize size, QColor background, double ratio = 1);

} // namespace vek
