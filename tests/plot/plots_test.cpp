// The paints of the plot and image windows.

#include "model/exception.h"
#include "plot/plots.h"
#include "plottestutil.h"

#include <gtest/gtest.h>

using namespace vek;
using namespace vek::test;

namespace {

// This is the background passed to every paint. Ink and Is treat a pixel equal to Face as
// unpainted.
const QColor Face(240, 240, 240);

// Takes the specimens by value and moves each one into the new list in order, so the list becomes
// their only owner.
std::unique_ptr<TdataList> List(std::vector<std::unique_ptr<TSpecimen>> items)
{
    auto list = std::make_unique<TdataList>();
    for (auto& s : items)
        list->Add(std::move(s));
    return list;
}

// A reference of two landmarks filling a 220 x 220 canvas with margins 10
// at two pixels per unit: (0, 100) -> (10, 10), (100, 0) -> (210, 210).
struct ConsensusFixture {
    // The fixture owns the reference, and plot keeps only a raw pointer to it. A test that assigns
    // a new ref frees the old one, so it must point RefConfig at the new one, as later tests do.
    std::unique_ptr<TSpecimen> ref = Config({{0, 100}, {100, 0}});
    TConsensusPlot plot;
    TOptionsConsen options = DefaultConsensusOptions();
    ConsensusFixture()
    {
        plot.RefConfig = ref.get();
        // Bounds of 100 units on a 220-pixel canvas with margins 10 give (220 - 20) / 100 = 2
        // pixels per unit. y is flipped, so y = 100 lands on row 10.
        plot.RefBounds = {0, 0, 100, 100};
        // A solid arrow pen keeps the probed pixels along row 10 inked, where a dashed pattern
        // could leave gaps.
        options.ArrowStyle = TPenStyle::Solid;
    }
    // Each call renders a new image, so a test may change plot or options between calls.
    QImage paint() const { return PaintConsensusPlot(plot, options, QSize(220, 220), Face); }
};

} // namespace

TEST(ConsensusPlot, ReferenceDotsOnTheMarginsWithoutDataOnlyTheBackground)
{
    ConsensusFixture f;
    const QImage image = f.paint();
    EXPECT_EQ(image.size(), QSize(220, 220));
    // A box from 7 to 13 is a dot of radius 3 about (10, 10). The second box is the same dot about
    // (210, 210).
    EXPECT_EQ(Ink(image, Face, QRect(0, 0, 30, 30)), QRect(QPoint(7, 7), QPoint(13, 13)));
    EXPECT_EQ(Ink(image, Face, QRect(190, 190, 30, 30)), QRect(QPoint(207, 207), QPoint(213, 213)));
    EXPECT_TRUE(Is(image, 10, 10, Face)); // a ring: PointFill is off

    // With no reference the paint is pure background, and Ink over the whole image returns a null
    // rectangle.
    f.plot.RefConfig = nullptr;
    EXPECT_TRUE(Ink(f.paint(), Face).isNull());
}

TEST(ConsensusPlot, PointsAndVectorsOfTheAlignedSpecimens)
{
    // Two specimens whose first landmark lies 20 and 40 units right of the
    // reference's: dots at (50, 10) and (90, 10), arrows along row 10.
    ConsensusFixture f;
    const auto aligned = List([] {
        std::vector<std::unique_ptr<TSpecimen>> v;
        // x = 20 maps to 10 + 2 * 20 = 50, and x = 40 maps to 90. The second landmark is
        // unchanged, so only the first produces a vector.
        v.push_back(Config({{20, 100}, {100, 0}}));
        v.push_back(Config({{40, 100}, {100, 0}}));
        return v;
    }());
    f.plot.AlignedData = aligned.get();
    struct Case {
        bool points, vectors;
        int arrowWidth, radius;
        bool specimenDots, arrows;
    };
    // The last two rows show that ArrowWidth 0 hides the arrows and radius 0 hides the specimens'
    // dots, even when Vectors or Points is on.
    const Case cases[] = {
        {false, false, 1, 3, false, false},
        {true, false, 1, 3, true, false},
        {false, true, 1, 3, false, true},
        {true, true, 1, 3, true, true},
        {true, true, 0, 3, true, false},
        {true, true, 1, 0, false, true},
    };
    const QColor green(0, 128, 0);
    for (const Case& c : cases) {
        f.plot.Points = c.points;
        f.plot.Vectors = c.vectors;
        f.options.ArrowWidth = c.arrowWidth;
        f.options.radius = c.radius;
        const QImage image = f.paint();
        // This tag prints the flags of the failing case, for example "1131" for points, vectors,
        // width 1 and radius 3.
        const std::string what = std::to_string(c.points) + std::to_string(c.vectors) + std::to_string(c.arrowWidth)
            + std::to_string(c.radius);
        // The specimens' dots are filled, the fill of the reference inverted.
        EXPECT_EQ(Is(image, 50, 12, Qt::black), c.specimenDots) << what;
        EXPECT_EQ(Is(image, 90, 12, Qt::black), c.specimenDots) << what;
        // (30, 10) lies on both arrows from x = 10. (70, 10) lies only on the longer arrow, which
        // ends at x = 90.
        EXPECT_EQ(Is(image, 30, 10, green), c.arrows) << what;
        EXPECT_EQ(Is(image, 70, 10, green), c.arrows) << what;
        // The second landmark did not move: no arrow leaves it.
        EXPECT_FALSE(Is(image, 200, 210, green)) << what;
    }
    // With PointFill the reference is filled and the specimens are rings.
    f.options.PointFill = true;
    f.options.radius = 3;
    f.plot.Vectors = false;
    const QImage image = f.paint();
    EXPECT_TRUE(Is(image, 10, 10, Qt::black));
    // The specimen's centre stays background, and its rim at radius 3, at (53, 10), is black.
    EXPECT_TRUE(Is(image, 50, 10, Face));
    EXPECT_TRUE(Is(image, 53, 10, Qt::black));
}

TEST(ConsensusPlot, LabelsRightOfAndBelowTheLandmarkWithRadiusZero)
{
    ConsensusFixture f;
    // A third landmark at (50, 50) maps to (110, 110). Its label is the only ink inside the 40 x
    // 40 box around it, because the labels of landmarks 1 and 2 sit near (10, 10) and (210, 210).
    f.ref = Config({{0, 100}, {100, 0}, {50, 50}});
    f.plot.RefConfig = f.ref.get();
    f.options.radius = 0;
    f.options.LabelPoints = true;
    const QImage image = f.paint();
    // Landmark 3 at (110, 110): its number starts at (112, 114).
    const QRect ink = Ink(image, Face, QRect(90, 90, 40, 40));
    ASSERT_FALSE(ink.isNull());
    // The bounds are loose because the glyphs depend on the font the system substitutes.
    EXPECT_GE(ink.left(), 112);
    EXPECT_LE(ink.left(), 118);
    EXPECT_GE(ink.top(), 114);
    EXPECT_LE(ink.top(), 126);
    // Nothing else: no dot at the landmark, only the three numbers.
    EXPECT_TRUE(Is(image, 110, 110, Face));
}

TEST(ConsensusPlot, LandmarksAbove255AndUnselectedOnesAreNotDrawn)
{
    // 300 landmarks on a 20 x 15 grid, 10 units apart; one specimen moved
    // 3 units right.
    std::vector<Tcoords> grid, moved;
    for (int i = 0; i < 300; ++i) {
        // i % 20 gives the column and 14 - i / 20 the row, so landmark 1 is the top-left point (0,
        // 140), and later landmarks run left to right, then downward.
        grid.push_back({10.0 * (i % 20), 10.0 * (14 - i / 20)});
        // Each moved point is 3 units, or 6 pixels, to the right of its grid point.
        moved.push_back({10.0 * (i % 20) + 3, 10.0 * (14 - i / 20)});
    }
    ConsensusFixture f;
    f.ref = Config(grid);
    f.plot.RefConfig = f.ref.get();
    f.plot.RefBounds = {0, 0, 190, 140};
    const auto aligned = List([&] {
        std::vector<std::unique_ptr<TSpecimen>> v;
        v.push_back(Config(moved));
        return v;
    }());
    f.plot.AlignedData = aligned.get();
    f.plot.Points = f.plot.Vectors = true;
    f.options.PointFill = true;
    f.options.radius = 1;
    // Clears landmark 7, the one the loop below expects to find absent while 6 and 8 are drawn.
    f.plot.SelectedLM.reset(7);
    // 400 x 300 pixels: two per unit from (10, 10).
    const QImage image = PaintConsensusPlot(f.plot, f.options, QSize(400, 300), Face);
    // Maps 1-based landmark i to pixels. For example, i = 255 gives column 14 and row 12, so (290,
    // 250); i = 300 gives (390, 290).
    const auto at = [](int i) { return QPoint(10 + 20 * ((i - 1) % 20), 10 + 20 * ((i - 1) / 20)); };
    for (int i : {1, 6, 8, 255}) {
        // One pixel left of the centre is still inside the filled radius-1 dot. Three pixels right
        // of it lies on the arrow toward the point 6 pixels away.
        EXPECT_TRUE(Is(image, at(i).x() - 1, at(i).y(), Qt::black)) << i; // the arrow starts at the centre
        EXPECT_TRUE(Is(image, at(i).x() + 3, at(i).y(), QColor(0, 128, 0))) << i; // the arrow
    }
    for (int i : {7, 256, 300}) {
        // The box spans from 3 pixels left of the dot to 10 pixels right of its centre, enough for
        // the dot and a 6-pixel arrow but short of the next dot 20 pixels on. For landmark 300 the
        // box reaches past the canvas, and Ink clips it.
        const QRect around(at(i) - QPoint(3, 3), QSize(14, 7));
        EXPECT_TRUE(Ink(image, Face, around).isNull()) << i;
    }
}

// Bounds with zero width scale by the height, 2 pixels per unit, and centre the line across the
// canvas: x = 5 lands on column 110.
TEST(ConsensusPlot, AllLandmarksOnOneLineOrOnePointAreCentred)
{
    ConsensusFixture f;
    f.ref = Config({{5, 0}, {5, 100}});
    f.plot.RefConfig = f.ref.get();
    f.plot.RefBounds = {5, 0, 5, 100};
    f.options.PointFill = true;
    QImage image = f.paint();
    EXPECT_TRUE(Is(image, 110, 10, Qt::black));
    EXPECT_TRUE(Is(image, 110, 210, Qt::black));

    f.ref = Config({{5, 5}});
    f.plot.RefConfig = f.ref.get();
    // A single point has zero extent on both axes. It is centred at (110, 110), so its filled
    // radius-3 dot covers 107 to 113.
    f.plot.RefBounds = {5, 5, 5, 5};
    image = f.paint();
    EXPECT_EQ(Ink(image, Face), QRect(QPoint(107, 107), QPoint(113, 113)));
}

TEST(SpecimenPlot, LandmarksInThePhotographsPixelGridOnACopy)
{
    const QImage photo = Blank(640, 300, Qt::gray);
    const QImage before = photo.copy();
    TOptions o = DefaultOptions();
    o.PointFill = true;
    // 255 is red in the settings encoding, which stores red in the low byte.
    o.PointColor = 255;
    o.radius = 2;
    o.CurveStyle = TPenStyle::Solid;
    const auto specimen = Config({{10, 20}, {0, 0}}, {{{100, 100}, {200, 100}}});
    const QImage plot = PaintSpecimenPlot(*specimen, photo, o);
    EXPECT_EQ(plot.size(), photo.size());
    // The photo is 300 rows tall, so (10, 20) maps to row 300 - 20 = 280. The curve at y = 100
    // maps to row 200.
    EXPECT_TRUE(Is(plot, 10, 280, Qt::red));
    EXPECT_TRUE(Is(plot, 1, 299, Qt::red)); // (0, 0) is drawn at (0, 300), at the bottom edge
    EXPECT_TRUE(Is(plot, 150, 200, Qt::red)); // the curve
    // The photograph is unchanged; the landmarks were painted on a separate image.
    EXPECT_EQ(photo, before);
}

TEST(SpecimenPlot, WithoutPhotographTheFrameOfItsLandmarksInTheBackgroundColour)
{
    TOptions o = DefaultOptions();
    // 0xff0000 means blue because red is the low byte.
    o.BackgroundColor = 0xff0000; // blue
    o.PointFill = true;
    const auto specimen = Config({{10, 20}, {90, 40}});
    const QImage plot = PaintSpecimenPlot(*specimen, QImage(), o);
    EXPECT_EQ(plot.size(), QSize(100, 50));
    EXPECT_TRUE(Is(plot, 0, 0, Qt::blue));
    // The canvas is 50 rows tall, so y = 20 lands on row 30 and y = 40 on row 10.
    EXPECT_TRUE(Is(plot, 10, 30, Qt::black));
    EXPECT_TRUE(Is(plot, 90, 10, Qt::black));
}

TEST(EstimatedConfigsPlot, CanvasSizedForEveryConfiguration)
{
    TOptions o = DefaultOptions();
    o.xMargin = o.yMargin = 20;
    o.PointFill = true;
    o.BackgroundColor = 255;
    auto configs = List([] {
        std::vector<std::unique_ptr<TSpecimen>> v;
        v.push_back(Config({{100, 250}, {400, 50}}));
        return v;
    }());
    TEstimatedConfigsFrame frame = EstimatedConfigsFrame(*configs, o);
    EXPECT_EQ(frame.ActualWidth, 440);
    EXPECT_EQ(frame.ActualHeight, 240);
    QImage plot = PaintEstimatedConfigPlot((*configs)[0], frame, o);
    EXPECT_EQ(plot.size(), QSize(440, 240));
    // In this frame (100, 250) lands at (120, 20) and (400, 50) lands at (420, 220).
    EXPECT_TRUE(Is(plot, 120, 20, Qt::black));
    EXPECT_TRUE(Is(plot, 420, 220, Qt::black));
    EXPECT_TRUE(Is(plot, 0, 0, Qt::white)); // white, whatever the background option

    // A second, larger configuration widens the canvas; both fit.
    configs->Add(Config({{-30, 300}, {500, 10}}));
    frame = EstimatedConfigsFrame(*configs, o);
    EXPECT_EQ(frame.ActualWidth, 570);
    EXPECT_EQ(frame.ActualHeight, 330);
    plot = PaintEstimatedConfigPlot((*configs)[1], frame, o);
    EXPECT_TRUE(Is(plot, 20, 20, Qt::black));
    EXPECT_TRUE(Is(plot, 550, 310, Qt::black));
    plot = PaintEstimatedConfigPlot((*configs)[0], frame, o);
    // The first configuration's (100, 250) now lands at (150, 70): 30 pixels further right and 50
    // pixels lower than before, because the frame now starts at x = -30 and tops out at y = 300.
    EXPECT_TRUE(Is(plot, 150, 70, Qt::black));
}

TEST(EstimatedConfigsPlot, RefusesACanvasBeyondTheImageLimit)
{
    const TOptions o = DefaultOptions();
    auto configs = List([] {
        std::vector<std::unique_ptr<TSpecimen>> v;
        v.push_back(Config({{100, 250}, {1e9, 1e6}}));
        return v;
    }());
    try {
        EstimatedConfigsFrame(*configs, o);
        FAIL() << "no error";
    } catch (const EvekException& e) {
        // The message states the size the frame would need and the image limit it exceeds.
        EXPECT_STREQ(e.what(),
            "The estimated configurations would need a plot of 1000000020 x 999770 pixels, more "
            "than the 134 megapixels an image may have");
    }
    // An empty list also throws; it gives no frame at all.
    EXPECT_THROW(EstimatedConfigsFrame(TdataList(), o), EvekException);
}

TEST(ImageOverlays, EachWindowDrawsItsLandmarksOnACopy)
{
    // Landmarks 1 at (0, 0), 2 at (50, 50); a curve from (20, 80) to (80, 80).
    const auto config = Config({{0, 0}, {50, 50}}, {{{20, 80}, {80, 80}}});
    const QImage stored = Blank(100, 100, Qt::gray);
    const QImage before = stored.copy();
    TOptions o = DefaultOptions();
    o.PointFill = true;
    o.CurveStyle = TPenStyle::Solid;
    TLandmarkSet selected = AllLandmarks();
    // Landmark 2 is deselected. The unwarped and estimated windows must leave it undrawn, while
    // the average window ignores the selection.
    selected.reset(2);

    const QImage unwarped = PaintUnwarpedImage(stored, *config, o, 100, selected);
    // With an output height of 100, y is flipped, so (0, 0) lands on (0, 100). The pixel (1, 99)
    // lies inside its dot.
    EXPECT_TRUE(Is(unwarped, 1, 99, Qt::black)); // (0, 0) at (0, OutHeight)
    EXPECT_TRUE(Is(unwarped, 50, 50, Qt::gray)); // not selected
    // The curve at y = 80 maps to row 100 - 80 = 20.
    EXPECT_TRUE(Is(unwarped, 50, 20, Qt::red)); // the curve

    const QImage average = PaintAverageImage(stored, *config, o, 100);
    EXPECT_TRUE(Is(average, 50, 50, Qt::black)); // every landmark
    EXPECT_TRUE(Is(average, 50, 20, Qt::gray)); // no curves

    const QImage estimated = PaintEstimatedImage(stored, *config, o, 100, selected);
    EXPECT_TRUE(Is(estimated, 50, 50, Qt::gray));
    EXPECT_TRUE(Is(estimated, 50, 20, Qt::red));

    EXPECT_EQ(stored, before);
    // With no stored image there is nothing to draw on, and the result is a null image.
    EXPECT_TRUE(PaintAverageImage(QImage(), *config, o, 100).isNull());
}
