// The deformation grid: its layout, its lines through the spline, its errors
// and its place in the consensus and specimen plots.

#include "plot/deformationgrid.h"
#include "plot/plots.h"
#include "plottestutil.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace vek;
using namespace vek::test;

namespace {

const QColor Grey(200, 200, 200);

std::vector<Tcoords> Transformed(const std::vector<Tcoords>& points, double scale, Tcoords shift)
{
    std::vector<Tcoords> out;
    for (const Tcoords& p : points)
        out.push_back({scale * p[0] + shift[0], scale * p[1] + shift[1]});
    return out;
}

// Landmarks on a 5 x 5 lattice over (0, 0) to (100, 100). With 12 cells and
// the margin of 10 % the grid runs from -10 to 110 in steps of 10, sampled
// every 1.25; landmark 13 sits at (50, 50), on lines 6 and 19.
std::vector<Tcoords> Lattice()
{
    std::vector<Tcoords> points;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            points.push_back({25.0 * i, 25.0 * j});
    return points;
}
const TGridLayout TwelveCells = {12, 1, 0.1, 8};

// The grid drawn on a blank canvas, data (x, y) at pixel (20 + x, 250 - y).
QImage Drawn(const TDeformationGrid& grid)
{
    QImage image = Blank(280, 280);
    QPainter painter(&image);
    grid.Draw(painter, [](double x, double y) { return QPoint(20 + RoundPixel(x), 250 - RoundPixel(y)); }, {Grey, 1});
    return image;
}

// Every pixel is grey exactly on the lines x = x0 + i * cell and
// y = y0 + j * cell (in data units) within the grid's box, white elsewhere.
void ExpectStraightGrid(const QImage& image, double x0, double y0, double cell, int columns, int rows)
{
    std::vector<int> xs, ys;
    for (int i = 0; i <= columns; ++i)
        xs.push_back(20 + RoundPixel(x0 + i * cell));
    for (int j = 0; j <= rows; ++j)
        ys.push_back(250 - RoundPixel(y0 + j * cell));
    const QRect box(QPoint(xs.front(), ys.back()), QPoint(xs.back(), ys.front()));
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool onLine = box.contains(x, y)
                && (std::count(xs.begin(), xs.end(), x) > 0 || std::count(ys.begin(), ys.end(), y) > 0);
            if (Is(image, x, y, onLine ? Grey : QColor(Qt::white)))
                continue;
            if (++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") should be " << (onLine ? "grid" : "blank");
        }
    EXPECT_EQ(wrong, 0);
}

struct StraightCase {
    const char* name;
    double scale; // the destination: the lattice scaled and shifted...
    Tcoords shift;
    bool bend; // ... with landmark 13 moved by (8, 0)
    double magnification;
};

} // namespace

TEST(DeformationGrid, AffineMapsAndNoMagnificationGiveAStraightRegularGrid)
{
    const StraightCase cases[] = {
        {"identity", 1, {0, 0}, false, 1},
        {"scaled by 2 and shifted", 2, {5, -3}, false, 1},
        {"exaggerated affine map", 2, {5, -3}, false, 3},
        {"a bent destination at magnification 0", 1, {0, 0}, true, 0},
    };
    const auto source = Config(Lattice());
    for (const StraightCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto points = Transformed(Lattice(), c.scale, c.shift);
        if (c.bend)
            points[12][0] += 8;
        const auto destination = Config(points);
        TGridLayout layout = TwelveCells;
        layout.Magnification = c.magnification;
        TDeformationGrid grid;
        EXPECT_EQ(grid.Update(*source, *destination, layout), std::nullopt);
        ASSERT_TRUE(grid.Ready());
        EXPECT_EQ(grid.Columns(), 12);
        EXPECT_EQ(grid.Rows(), 12);
        // p + m (f(p) - p) with f(p) = s p + t: scale 1 + m (s - 1), shift m t.
        const double s = 1 + c.magnification * (c.scale - 1);
        const double tx = c.bend ? 0 : c.magnification * c.shift[0], ty = c.bend ? 0 : c.magnification * c.shift[1];
        ExpectStraightGrid(Drawn(grid), -10 * s + tx, -10 * s + ty, 10 * s, 12, 12);
    }
}

TEST(DeformationGrid, AMovedLandmarkBendsTheLinesNearItAndMagnificationScalesTheDisplacement)
{
    const auto source = Config(Lattice());
    auto points = Lattice();
    points[12] = {58, 50};
    const auto destination = Config(points);
    TDeformationGrid grid;
    ASSERT_EQ(grid.Update(*source, *destination, TwelveCells), std::nullopt);
    const auto once = grid.Lines();
    ASSERT_EQ(once.size(), 26u);

    // The sample at the landmark lands on its new place; lines 10 units away
    // still bend by most of the move, lines 30 units away or more by little.
    EXPECT_NEAR(once[6][48][0], 58, 1e-9);
    EXPECT_NEAR(once[6][48][1], 50, 1e-9);
    for (size_t i = 0; i < once.size(); ++i) {
        const int x = static_cast<int>(i % 13) * 10 - 10; // the line's place across
        double most = 0;
        for (size_t k = 0; k < once[i].size(); ++k) {
            const double along = -10 + 1.25 * static_cast<double>(k);
            const Tcoords p = i < 13 ? Tcoords {double(x), along} : Tcoords {along, double(x)};
            most = std::max(most, std::hypot(once[i][k][0] - p[0], once[i][k][1] - p[1]));
        }
        SCOPED_TRACE(i);
        if (std::abs(x - 50) <= 10) {
            EXPECT_GT(most, 4);
        } else if (std::abs(x - 50) >= 30) {
            EXPECT_LT(most, 1);
        }
    }

    TGridLayout twice = TwelveCells;
    twice.Magnification = 2;
    EXPECT_EQ(grid.Update(*source, *destination, twice), std::nullopt);
    EXPECT_NEAR(grid.Lines()[6][48][0], 66, 1e-9);
    EXPECT_NEAR(grid.Lines()[6][48][1], 50, 1e-9);
    const double probe = grid.Lines()[19][40][0] - (-10 + 1.25 * 40); // on y = 50, at x = 40
    EXPECT_NEAR(probe, 2 * (once[19][40][0] - 40), 1e-9);
    EXPECT_GT(probe, 8);
}

TEST(DeformationGrid, SquareCellsCoverTheWidenedBoxCentredOnTheLandmarks)
{
    // 200 x 100 widened by 20 on each side: 240 x 140 in cells of 12, so 20
    // columns and 12 rows (144 high), 2 units beyond the box above and below.
    const auto config = Config({{0, 0}, {200, 0}, {200, 100}, {0, 100}, {120, 40}});
    TDeformationGrid grid;
    ASSERT_EQ(grid.Update(*config, *config), std::nullopt);
    EXPECT_EQ(grid.Columns(), 20);
    EXPECT_EQ(grid.Rows(), 12);
    const auto& lines = grid.Lines();
    ASSERT_EQ(lines.size(), 21u + 13u);
    EXPECT_NEAR(lines.front().front()[0], -20, 1e-9);
    EXPECT_NEAR(lines.front().front()[1], -22, 1e-9);
    EXPECT_NEAR(lines[20].back()[0], 220, 1e-9);
    EXPECT_NEAR(lines[20].back()[1], 122, 1e-9);
    EXPECT_EQ(lines.front().size(), 12u * 8 + 1);
    EXPECT_EQ(lines.back().size(), 20u * 8 + 1);

    // The same grid object then serves a configuration of more landmarks.
    const auto lattice = Config(Lattice());
    EXPECT_EQ(grid.Update(*lattice, *lattice, TwelveCells), std::nullopt);
    EXPECT_NEAR(grid.Lines()[12].back()[0], 110, 1e-9);
}

TEST(DeformationGrid, ASingularPairGivesItsReasonOnceAndNoGrid)
{
    struct Case {
        std::vector<Tcoords> source;
        std::vector<Tcoords> destination;
        std::string reason;
    };
    const std::string colinear = "Problem in computing bending energy matrix,\nco-linear landmarks?";
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {0, 10}, {10, 10}, {0, 0}}, {{0, 0}, {10, 0}, {0, 10}, {10, 10}, {1, 1}},
            "Landmarks 1 and 5 are identical in position."},
        {{{0, 0}, {1, 1}, {2, 2}, {5, 5}}, {{0, 0}, {1, 2}, {2, 2}, {5, 5}}, colinear}, // slanted
        {{{0, 1}, {0, 2}, {0, 5}, {0, 9}}, {{1, 1}, {0, 2}, {0, 5}, {0, 9}}, colinear}, // on the y-axis
        {{{0, 0}, {10, 0}, {0, 10}}, {{0, 0}, {10, 0}, {0, 10}, {5, 5}},
            "The deformation grid needs the same landmarks in both configurations, not 3 and 4."},
        {{{0, 0}, {10, 0}}, {{0, 0}, {10, 0}}, "The deformation grid needs at least 3 landmarks."},
    };
    const auto good = Config(Lattice());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto source = Config(c.source), destination = Config(c.destination);
        TDeformationGrid grid;
        ASSERT_EQ(grid.Update(*good, *good), std::nullopt); // a grid made before goes
        EXPECT_EQ(grid.Update(*source, *destination), c.reason);
        EXPECT_FALSE(grid.Ready());
        EXPECT_EQ(grid.Error(), c.reason);
        EXPECT_EQ(grid.Update(*source, *destination), std::nullopt); // shown once
        EXPECT_EQ(Drawn(grid), Blank(280, 280));
        EXPECT_EQ(grid.Update(*good, *good), std::nullopt);
        EXPECT_TRUE(grid.Ready());
        EXPECT_EQ(grid.Error(), "");
    }

    // The consensus plot paints as it would without the grid.
    const auto source = Config(cases[0].source);
    TDeformationGrid grid;
    ASSERT_TRUE(grid.Update(*source, *source).has_value());
    TConsensusPlot plot;
    plot.RefConfig = source.get();
    plot.RefBounds = {0, 0, 10, 10};
    const QImage without = PaintConsensusPlot(plot, DefaultConsensusOptions(), QSize(100, 100), Qt::white);
    plot.Grid = &grid;
    EXPECT_EQ(PaintConsensusPlot(plot, DefaultConsensusOptions(), QSize(100, 100), Qt::white), without);
}

TEST(DeformationGrid, DrawnUnderTheConsensusPlotsDotsInItsScale)
{
    // Two pixels per unit from (10, 10): the grid's corner (-10, 110) at
    // (-10, -10) is off the canvas, its line x = 0 on column 10, y = 50 on
    // row 110.
    const auto ref = Config(Lattice());
    TDeformationGrid grid;
    ASSERT_EQ(grid.Update(*ref, *ref, TwelveCells), std::nullopt);
    TConsensusPlot plot;
    plot.RefConfig = ref.get();
    plot.RefBounds = {0, 0, 100, 100};
    plot.Grid = &grid;
    plot.GridPen = {Qt::blue, 1};
    TOptionsConsen options = DefaultConsensusOptions();
    options.PointFill = true;
    const QImage image = PaintConsensusPlot(plot, options, QSize(220, 220), Qt::white);
    EXPECT_TRUE(Is(image, 10, 30, Qt::blue)); // x = 0 between landmarks
    EXPECT_TRUE(Is(image, 30, 110, Qt::blue)); // y = 50
    EXPECT_TRUE(Is(image, 20, 100, Qt::white)); // inside a cell
    EXPECT_TRUE(Is(image, 110, 110, ColorFromSetting(options.PointColor))); // landmark 13's dot over both lines
}

TEST(DeformationGrid, TheSpecimenPlotFitsTheConsensusOntoTheSpecimenFirst)
{
    // The consensus is the specimen turned by 90 degrees, halved and moved:
    // fitted onto it, the grid is the specimen's own straight grid, in its
    // photograph's pixels (one pixel per unit, y up from the bottom row).
    const auto specimen = Config(Transformed(Lattice(), 1, {40, 30}));
    std::vector<Tcoords> turned;
    for (const Tcoords& p : Lattice())
        turned.push_back({-p[1] / 2 + 500, p[0] / 2 - 200});
    const auto consensus = Config(turned);
    TDeformationGrid grid;
    ASSERT_EQ(grid.Update(*consensus, *specimen, TwelveCells, TGridFit::Similarity), std::nullopt);
    TOptions options = DefaultOptions();
    options.radius = 0;
    options.LabelPoints = false;
    const QImage photo = Blank(280, 280);
    // The photograph is 280 high: data (x, y) at (x, 280 - y), which is
    // Drawn's mapping of (x - 20, y - 30); the grid runs from (30, 20).
    const QImage image = PaintSpecimenPlot(*specimen, photo, options, &grid, {Grey, 1});
    ExpectStraightGrid(image, 10, -10, 10, 12, 12);
    EXPECT_TRUE(Ink(PaintSpecimenPlot(*specimen, photo, options), Qt::white).isNull());
}
