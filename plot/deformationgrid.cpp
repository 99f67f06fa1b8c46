/*
 * Builds and draws the deformation grid. Update compares the pair, layout and fit with the keys of
 * the last call and, when all match, at most rescales the drawn lines; otherwise it checks the
 * landmarks, optionally fits the source, factors the spline matrix only for a new source, then
 * make samples a regular grid and stores each point's spline displacement. magnify turns points
 * and shifts into FLines, which Draw maps to pixels. Any exception is caught in Update, which
 * leaves the grid empty and keeps the reason in FError.
 */
#include "plot/deformationgrid.h"

#include "model/exception.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/procrustes.h"
#include "numerics/tps.h"

#include <QPainter>
#include <QPen>
#include <QPoint>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vek {

namespace {

// Bounds on the layout, whatever a window's spinners allow: at most about
// 300,000 grid points.
constexpr int MaxCells = 100;
// With 100 cells each way, 101 lines of each kind hold 100 * 16 + 1 = 1,601 points each: 202 *
// 1,601 = 323,402 points.
constexpr int MaxSegments = 16;

// checkSpread uses the same wording as ComputeLMatrix's colinear error, so the user sees one
// message whichever check fails.
const char* const ColinearText = "Problem in computing bending energy matrix,\nco-linear landmarks?";

// An empty configuration passes here; Update rejects it later through the n < 3 check.
bool flat(const TSpecimen& config) { return config.nLM() == 0 || config.xy(); }

// The landmarks of a 2-D configuration; none of any other.
std::vector<Tcoords> pointsOf(const TSpecimen& config)
{
    // Returns empty both for no landmarks and for non-2-D data; flat tells the two apart.
    if (config.nLM() == 0 || !config.xy())
        return {};
    const Tcoords* p = config.xy()->raw();
    return {p, p + config.nLM()};
}

// Bit for bit, so that a coordinate that is not a number still matches
// itself and a failed pair is not tried again on every paint.
bool samePoints(const std::vector<Tcoords>& a, const std::vector<Tcoords>& b)
{
    // Raw bytes also make 0.0 and -0.0 differ, so such a change counts as a new pair.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Tcoords)) == 0);
}

// Landmarks on one line (or all at one place) leave the spline undefined.
// The factoring catches a line along an axis; a slanted one only gives a
// tiny pivot and wild coefficients, so the spread across the landmarks'
// main direction is checked here.
void checkSpread(const std::vector<Tcoords>& p)
{
    // Divides by the point count, so p must not be empty; Update calls this only once n >= 3.
    double mx = 0, my = 0;
    for (const Tcoords& q : p) {
        mx += q[0];
        my += q[1];
    }
    mx /= static_cast<double>(p.size());
    my /= static_cast<double>(p.size());
    double sxx = 0, syy = 0, sxy = 0;
    for (const Tcoords& q : p) {
        const double dx = q[0] - mx, dy = q[1] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    // For (0,0), (1,1), (2,2): sxx = syy = sxy = 2, so the determinant is 0 and it throws. For the
    // unit square's corners: sxx = syy = 1, sxy = 0, and 1 > 4e-10 passes. The negated tests also
    // throw on NaN.
    const double trace = sxx + syy;
    // The determinant over the squared trace is about the ratio of the
    // smaller spread to the larger.
    if (!(trace > 0) || !(sxx * syy - sxy * sxy > 1e-10 * trace * trace))
        throw EvekException(ColinearText);
}

std::string describe(const std::exception& e)
{
    // Replaces bad_alloc's implementation-defined text with a message the user can read.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "There is not enough memory for the deformation grid.";
    return e.what();
}

} // namespace

TDeformationGrid::TDeformationGrid() = default;
TDeformationGrid::~TDeformationGrid() = default;

// FSource, FL and FIndex are kept, so a later grid on the same source skips the factoring.
void TDeformationGrid::Clear()
{
    FSourceKey.clear();
    FDestinationKey.clear();
    FMade = false;
    FPoints.clear();
    FShifts.clear();
    FLines.clear();
    FColumns = FRows = 0;
    FError.clear();
}

std::optional<std::string> TDeformationGrid::Update(
    const TSpecimen& source, const TSpecimen& destination, const TGridLayout& layout, TGridFit fit)
{
    std::vector<Tcoords> src = pointsOf(source), dst = pointsOf(destination);
    const bool flatPair = flat(source) && flat(destination);
    // The comparison ignores magnification: going from 1 to 3 only recomputes FLines as p + 3 *
    // shift, with no spline work.
    TGridLayout shape = layout;
    shape.Magnification = FLayout.Magnification;
    if (FMade && fit == FFit && shape == FLayout && flatPair == FFlat && samePoints(src, FSourceKey)
        && samePoints(dst, FDestinationKey)) {
        // After a failure Ready() is false, so only the new magnification is stored.
        if (layout.Magnification != FLayout.Magnification && Ready())
            magnify(layout.Magnification);
        FLayout.Magnification = layout.Magnification;
        return std::nullopt;
    }

    // The keys are stored before the attempt, so a pair that fails is remembered: the next call
    // with it returns nullopt, not the error again.
    FMade = true;
    FFlat = flatPair;
    FSourceKey = src;
    FDestinationKey = std::move(dst);
    FLayout = layout;
    FFit = fit;
    FPoints.clear();
    FShifts.clear();
    FLines.clear();
    FColumns = FRows = 0;
    FError.clear();
    try {
        if (!flatPair)
            throw EvekException("The deformation grid needs 2-D configurations.");
        const size_t n = src.size();
        if (FDestinationKey.size() != n)
            throw EvekException("The deformation grid needs the same landmarks in both configurations, not "
                + std::to_string(n) + " and " + std::to_string(FDestinationKey.size()) + ".");
        if (n < 3)
            throw EvekException("The deformation grid needs at least 3 landmarks.");
        for (const auto* points : {&src, &FDestinationKey})
            for (const Tcoords& p : *points)
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
                    throw EvekException("The deformation grid needs finite coordinates.");

        // src becomes the fitted points, while FSourceKey keeps the landmarks as given, so the
        // early-return comparison does not depend on the fit.
        if (fit == TGridFit::Similarity) {
            // The fit takes the destination about its centroid.
            const auto frame = TSpecimen::fromPoints(FDestinationKey);
            frame->Centroids();
            Txy fitted(static_cast<int>(n));
            AlignXY(Txy(src), *frame, fitted);
            src.assign(fitted.raw(), fitted.raw() + n);
        }

        // The matrix is factored again only for another source.
        if (!FSource || !samePoints(src, pointsOf(*FSource))) {
            // ComputeLMatrix creates L and Index only when they are null, so resetting makes them
            // n + 3 for this source. If it or checkSpread throws, FSource stays null and the next
            // attempt factors again.
            FSource.reset();
            FL.reset(); // made again in the size of this source
            FIndex.reset();
            auto spline = TSpecimen::fromPoints(src);
            ComputeLMatrix(*spline, FL, FIndex);
            checkSpread(src);
            FSource = std::move(spline);
        }
        make(destination, src, layout);
        magnify(layout.Magnification);
        return std::nullopt;
    } catch (const std::exception& e) {
        // make may have filled some vectors before throwing.
        FPoints.clear();
        FShifts.clear();
        FLines.clear();
        FColumns = FRows = 0;
        FError = describe(e);
        return FError;
    }
}

void TDeformationGrid::make(const TSpecimen& destination, const std::vector<Tcoords>& source, const TGridLayout& layout)
{
    // source has at least 3 points here, so source[0] exists.
    double x0 = source[0][0], x1 = x0, y0 = source[0][1], y1 = y0;
    for (const Tcoords& p : source) {
        x0 = std::min(x0, p[0]);
        x1 = std::max(x1, p[0]);
        y0 = std::min(y0, p[1]);
        y1 = std::max(y1, p[1]);
    }
    const int cells = std::clamp(layout.Cells, 1, MaxCells);
    const int segments = std::clamp(layout.Segments, 1, MaxSegments);
    const double margin = std::isfinite(layout.Margin) ? std::clamp(layout.Margin, 0.0, 1.0) : 0.0;
    const double longer = std::max(x1 - x0, y1 - y0);
    const double width = x1 - x0 + 2 * margin * longer, height = y1 - y0 + 2 * margin * longer;
    // Landmarks spanning 10 by 4 with margin 0.1 and 20 cells: longer = 10, width = 12, height =
    // 6, cell = 0.6.
    const double cell = std::max(width, height) / cells;
    // Square cells: the shorter side takes as many as cover it, and the grid
    // stays centred on the landmarks.
    auto across = [cell, cells](double extent) {
        // Continuing the example: 12 / 0.6 gives 20 columns and 6 / 0.6 gives 10 rows. The 1e-9
        // stops an exact multiple from rounding up to an extra cell.
        return std::clamp(static_cast<int>(std::ceil(extent / cell - 1e-9)), 1, cells);
    };
    FColumns = across(width);
    FRows = across(height);
    // With x0 = 0 and x1 = 10: gx = 5 - 20 * 0.6 / 2 = -1.
    const double gx = (x0 + x1) / 2 - FColumns * cell / 2, gy = (y0 + y1) / 2 - FRows * cell / 2;
    const double step = cell / segments;

    // Columns + 1 lines of constant x come first, then Rows + 1 of constant y, each with segments
    // points per cell plus one; Lines() relies on this order.
    FPoints.clear();
    FPoints.reserve(static_cast<size_t>(FColumns + FRows + 2));
    for (int i = 0; i <= FColumns; ++i) {
        std::vector<Tcoords>& line = FPoints.emplace_back();
        const double x = gx + i * cell;
        for (int k = 0; k <= FRows * segments; ++k)
            line.push_back({x, gy + k * step});
    }
    for (int j = 0; j <= FRows; ++j) {
        std::vector<Tcoords>& line = FPoints.emplace_back();
        const double y = gy + j * cell;
        for (int k = 0; k <= FColumns * segments; ++k)
            line.push_back({gx + k * step, y});
    }

    // Update has checked that destination has as many landmarks as source, which matches FL's n +
    // 3 size.
    Txy W(static_cast<int>(source.size()) + 3);
    SplineCoefficients(destination, *FL, *FIndex, W);
    FShifts.clear();
    FShifts.reserve(FPoints.size());
    for (const auto& line : FPoints) {
        std::vector<Tcoords>& shifts = FShifts.emplace_back();
        shifts.reserve(line.size());
        for (const Tcoords& p : line) {
            // f starts as p; EvaluateSpline leaves it unchanged only when W is null, which it
            // never is here.
            Tcoords f = p;
            EvaluateSpline(*FSource, &W, p, f);
            shifts.push_back({f[0] - p[0], f[1] - p[1]});
        }
    }
}

void TDeformationGrid::magnify(double magnification)
{
    // A magnification that is not finite draws the regular grid.
    const double m = std::isfinite(magnification) ? magnification : 0;
    FLines.resize(FPoints.size());
    for (size_t i = 0; i < FPoints.size(); ++i) {
        const auto& points = FPoints[i];
        const auto& shifts = FShifts[i];
        auto& line = FLines[i];
        line.resize(points.size());
        for (size_t k = 0; k < points.size(); ++k)
            line[k] = {points[k][0] + m * shifts[k][0], points[k][1] + m * shifts[k][1]};
    }
}

void TDeformationGrid::Draw(QPainter& painter, const TCanvasMap& map, const TGridPen& pen) const
{
    if (!Ready() || pen.Width <= 0)
        return;
    // save and restore keep the caller's pen and brush.
    painter.save();
    painter.setPen(QPen(pen.Color, pen.Width, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    std::vector<QPoint> pixels;
    for (const auto& line : FLines) {
        pixels.clear();
        for (const Tcoords& p : line) {
            const QPoint q = map(p[0], p[1]);
            // Consecutive points on the same pixel are dropped; a line that collapses to one pixel
            // is drawn as a point.
            if (pixels.empty() || q != pixels.back())
                pixels.push_back(q);
        }
        if (pixels.size() == 1)
            painter.drawPoint(pixels.front());
        else
            painter.drawPolyline(pixels.data(), static_cast<int>(pixels.size()));
    }
    painter.restore();
}

} // namespace vek
