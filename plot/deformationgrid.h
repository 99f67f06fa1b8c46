#pragma once

#include "model/coords.h"
#include "plot/render.h"

#include <QColor>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace vek {

class TSpecimen;
class Tmatrix;
class TiVect;

// The deformation grid of the plot windows: a regular grid laid over a
// source configuration and carried through the thin-plate spline from the
// source onto a destination configuration, drawn under the landmarks.

// The grid's layout. The box around the source's landmarks, widened on every
// side by Margin times its longer side, is cut into square cells, Cells of
// them along the longer side; each line is sampled Segments times per cell.
// A grid point p is drawn at p + Magnification * (f(p) - p): 0 draws the
// regular grid, 1 the deformation itself, 2 or more exaggerate it.
struct TGridLayout {
    int Cells = 20;
    double Magnification = 1;
    double Margin = 0.1;
    int Segments = 8;
    bool operator==(const TGridLayout&) const = default;
};

// The pen the grid is drawn with; a width of 0 draws nothing.
struct TGridPen {
    QColor Color = QColor(200, 200, 200);
    int Width = 1;
};

// The frame the source is taken in. Similarity first fits the source onto
// the destination by least squares (translation, rotation, scale), so that
// the grid shows only the rest of the deformation, in the destination's own
// frame (the specimen plot over a photograph).
enum class TGridFit { None, Similarity };

// The grid of one pair of configurations, kept between paints: the window
// calls Update on every paint (it costs a comparison when nothing changed)
// and hands the object to the paint. The factored spline matrix is kept
// while the source stays, the spline's displacements while the pair and the
// layout stay; a change of magnification only rescales them.
class TDeformationGrid {
public:
    TDeformationGrid();
    ~TDeformationGrid();
    TDeformationGrid(const TDeformationGrid&) = delete;
    TDeformationGrid& operator=(const TDeformationGrid&) = delete;

    // Makes the grid for the pair and the layout unless it is made already.
    // When this call tried and failed (landmarks that coincide or lie on one
    // line, configurations of different landmarks), it returns the reason,
    // for the caller to show; the grid is then empty, and further calls with
    // the same pair return nothing, so the reason is shown once. Never
    // throws.
    std::optional<std::string> Update(const TSpecimen& source, const TSpecimen& destination,
        const TGridLayout& layout = {}, TGridFit fit = TGridFit::None);

    // Forgets the grid (the window's grid switched off, the data gone).
    void Clear();

    bool Ready() const { return !FLines.empty(); }
    // Why the last grid made could not be: empty when it could.
    const std::string& Error() const { return FError; }

    // The grid lines in the destination's data coordinates, each a
    // polyline: the lines of constant x first (left to right), then those
    // of constant y (bottom to top).
    const std::vector<std::vector<Tcoords>>& Lines() const { return FLines; }
    int Columns() const { return FColumns; } // cells across
    int Rows() const { return FRows; } // cells up

    // The grid through the plot's own mapping; nothing when it is not ready.
    void Draw(QPainter& painter, const TCanvasMap& map, const TGridPen& pen) const;

private:
    void make(const TSpecimen& destination, const std::vector<Tcoords>& source, const TGridLayout& layout);
    void magnify(double magnification);

    // The keys: the spline's source (fitted when asked), the destination,
    // the layout and fit the grid was made for.
    std::vector<Tcoords> FSourceKey, FDestinationKey;
    TGridLayout FLayout;
    TGridFit FFit = TGridFit::None;
    bool FFlat = true;
    bool FMade = false;

    // The factored matrix of FSource and its landmarks.
    std::unique_ptr<TSpecimen> FSource;
    std::unique_ptr<Tmatrix> FL;
    std::unique_ptr<TiVect> FIndex;

    // The regular grid's points and their displacements f(p) - p.
    std::vector<std::vector<Tcoords>> FPoints, FShifts, FLines;
    int FColumns = 0, FRows = 0;
    std::string FError;
};

} // namespace vek
