// The shared drawing: scaling, the two mappings, dots, labels, curves and
// arrows, probed pixel by pixel in rendered images.

#include "plot/render.h"
#include "plottestutil.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vek;
using namespace vek::test;

namespace {

TOptions Margins(int x, int y)
{
    TOptions o = DefaultOptions();
    o.xMargin = x;
    o.yMargin = y;
    return o;
}

// The pixels from corner a to corner b, both included.
QRect Box(QPoint a, QPoint b)
{
    return QRect(
        QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

TEST(Scale, TopLeftOfTheDataWindowLandsOnTheMargins)
{
    const TOptions o = Margins(10, 10);
    const TPlotScale s = SetPlotScale(o, -3, 5, 17, 25, 300, 200);
    EXPECT_EQ(DataToCanvas(s, -3, 25), QPoint(10, 10));
    // The shift moves the data window, not the data.
    const TPlotScale shifted = SetPlotScale(o, -3, 5, 17, 25, 300, 200, 2, -1);
    EXPECT_EQ(DataToCanvas(shifted, -1, 24), QPoint(10, 10));
}

TEST(Scale, EqualScalesFillTheAxisThatFillsFirst)
{
    const TOptions o = Margins(10, 10);
    // Wider than tall in a square canvas: the width fills, space is left at
    // the bottom.
    TPlotScale s = SetPlotScale(o, 0, 0, 100, 50, 220, 220);
    EXPECT_DOUBLE_EQ(s.FactX, 2);
    EXPECT_DOUBLE_EQ(s.FactY, 2);
    EXPECT_EQ(DataToCanvas(s, 100, 0), QPoint(210, 110));
    // Taller than wide: the height fills, space is left at the right.
    s = SetPlotScale(o, 0, 0, 50, 100, 220, 220);
    EXPECT_DOUBLE_EQ(s.FactX, 2);
    EXPECT_EQ(DataToCanvas(s, 50, 0), QPoint(110, 210));
    // The comparison is on the whole canvas, margins aside: H/W = 1 >=
    // range_y/range_x = 1 keeps FactX although the height is smaller within
    // the margins.
    s = SetPlotScale(Margins(10, 30), 0, 0, 100, 100, 220, 220);
    EXPECT_DOUBLE_EQ(s.FactX, 2);
    EXPECT_DOUBLE_EQ(s.FactY, 2);
}

TEST(Scale, DataOnOneLineOrOnePointAreCentredWithoutDividingByZero)
{
    const TOptions o = Margins(10, 10);
    struct Case {
        double min_x, min_y, max_x, max_y;
        QPoint first, last; // of (min_x, min_y) and (max_x, max_y)
        double fact;
    };
    const Case cases[] = {
        {5, 0, 5, 100, {110, 210}, {110, 10}, 2}, // vertical line: the height's scale, centred across
        {0, 7, 50, 7, {10, 110}, {210, 110}, 4}, // horizontal line
        {3, 4, 3, 4, {110, 110}, {110, 110}, 1}, // one point
    };
    for (const Case& c : cases) {
        const TPlotScale s = SetPlotScale(o, c.min_x, c.min_y, c.max_x, c.max_y, 220, 220);
        EXPECT_TRUE(std::isfinite(s.FactX) && std::isfinite(s.FactY));
        EXPECT_DOUBLE_EQ(s.FactX, c.fact);
        EXPECT_DOUBLE_EQ(s.FactY, c.fact);
        EXPECT_EQ(DataToCanvas(s, c.min_x, c.min_y), c.first);
        EXPECT_EQ(DataToCanvas(s, c.max_x, c.max_y), c.last);
    }
    // A canvas smaller than its margins gives no scale to divide by.
    const TPlotScale tiny = SetPlotScale(o, 5, 0, 5, 100, 10, 10);
    EXPECT_TRUE(std::isfinite(tiny.min_x) && std::isfinite(tiny.max_y));
}

TEST(Mapping, ImageMappingAndHalvesToEven)
{
    EXPECT_EQ(ImageToCanvas(0, 0, 480), QPoint(0, 480));
    EXPECT_EQ(ImageToCanvas(10, 20, 300), QPoint(10, 280));
    EXPECT_EQ(ImageToCanvas(2.5, 0.5, 10), QPoint(2, 10)); // 9.5 -> 10
    EXPECT_EQ(ImageToCanvas(3.5, 1.5, 10), QPoint(4, 8)); // 8.5 -> 8
    EXPECT_EQ(ImageToCanvas(-2.5, 0, 0), QPoint(-2, 0));
    EXPECT_EQ(RoundPixel(1e300), 1 << 28);
    EXPECT_EQ(RoundPixel(-1e300), -(1 << 28));
}

TEST(Colours, TheSettingsEncodingHasRedInTheLowByte)
{
    const std::pair<TColor, QColor> cases[] = {
        {0, QColor(0, 0, 0)},
        {255, QColor(255, 0, 0)},
        {32768, QColor(0, 128, 0)},
        {16777215, QColor(255, 255, 255)},
        {0x123456, QColor(0x56, 0x34, 0x12)},
        {-16777216 + 255, QColor(255, 0, 0)},
    };
    for (const auto& [setting, color] : cases)
        EXPECT_EQ(ColorFromSetting(setting), color) << setting;

    // A filled dot is drawn in exactly that colour, centred on its pixel.
    TOptions o = DefaultOptions();
    o.PointColor = 0x123456;
    o.radius = 3;
    QImage image = Blank(21, 21);
    QPainter painter(&image);
    DrawLandmarkDot(painter, o, QPoint(10, 10), true);
    painter.end();
    EXPECT_TRUE(Is(image, 10, 10, QColor(0x56, 0x34, 0x12)));
    EXPECT_EQ(Ink(image, Qt::white), QRect(QPoint(7, 7), QPoint(13, 13)));
}

TEST(Dots, RingFilledOrNone)
{
    TOptions o = DefaultOptions();
    o.radius = 4;
    for (bool filled : {false, true}) {
        QImage image = Blank(21, 21);
        QPainter painter(&image);
        DrawLandmarkDot(painter, o, QPoint(10, 10), filled);
        painter.end();
        EXPECT_EQ(Ink(image, Qt::white), QRect(QPoint(6, 6), QPoint(14, 14)));
        EXPECT_EQ(Is(image, 10, 10, Qt::black), filled);
    }
    // The stamp the consensus plot draws its many dots with is the same dot.
    for (int r = 1; r <= 12; ++r)
        for (bool filled : {false, true}) {
            o.radius = r;
            QImage drawn = Blank(40, 40), stamped = Blank(40, 40);
            QPainter a(&drawn), b(&stamped);
            DrawLandmarkDot(a, o, QPoint(17, 19), filled);
            TDotStamp(o, filled).draw(b, QPoint(17, 19));
            a.end();
            b.end();
            EXPECT_EQ(drawn, stamped) << r << filled;
        }
    o.radius = 0;
    QImage image = Blank(21, 21);
    QPainter painter(&image);
    DrawLandmarkDot(painter, o, QPoint(10, 10), true);
    painter.end();
    EXPECT_TRUE(Ink(image, Qt::white).isNull());
}

TEST(Labels, NumbersStartAtTheirTopLeftCornerWithTheirSize)
{
    TOptions o = DefaultOptions();
    for (int size : {10, 30}) {
        o.LabelSize = size;
        QImage image = Blank(200, 100);
        QPainter painter(&image);
        DrawLandmarkLabel(painter, o, QPoint(50, 20), 88);
        painter.end();
        const QRect ink = Ink(image, Qt::white);
        ASSERT_FALSE(ink.isNull());
        // Loosely, whatever font the system substitutes for Arial: the
        // digits start near the corner, right of and below it, and are
        // about as tall as the size in pixels at 96 per inch.
        EXPECT_GE(ink.left(), 50);
        EXPECT_LE(ink.left(), 50 + size / 2);
        EXPECT_GE(ink.top(), 20);
        EXPECT_LE(ink.top(), 20 + size);
        EXPECT_GE(ink.height(), size / 2);
        EXPECT_LE(ink.height(), 2 * size);
    }
}

TEST(Lines, EveryStyleMapsToItsPattern)
{
    // Runs of ink along a horizontal curve 200 pixels long.
    const auto runs = [](TPenStyle style, int width) {
        TOptions o = DefaultOptions();
        o.CurveStyle = style;
        o.CurveWidth = width;
        o.CurveColor = 0;
        const auto config = Config({{0, 0}}, {{{10, 10}, {210, 10}}});
        QImage image = Blank(220, 20);
        QPainter painter(&image);
        DrawCurves(painter, o, *config, [](double x, double y) { return QPoint(int(x), int(y)); });
        painter.end();
        int count = 0;
        bool inked = false;
        for (int x = 10; x <= 210; ++x) {
            const bool now = image.pixelColor(x, 10) == Qt::black;
            count += now && !inked;
            inked = now;
        }
        return count;
    };
    EXPECT_EQ(runs(TPenStyle::Solid, 1), 1);
    const int dash = runs(TPenStyle::Dash, 1), dot = runs(TPenStyle::Dot, 1);
    const int dashDot = runs(TPenStyle::DashDot, 1), dashDotDot = runs(TPenStyle::DashDotDot, 1);
    EXPECT_GT(dash, 10);
    EXPECT_GT(dot, dash);
    EXPECT_GT(dashDot, dash);
    EXPECT_GT(dashDotDot, dashDot);
    // Only one-pixel lines have a pattern; an unknown style is solid.
    EXPECT_EQ(runs(TPenStyle::Dash, 3), 1);
    EXPECT_EQ(runs(static_cast<TPenStyle>(9), 1), 1);
    EXPECT_EQ(QtPenStyle(TPenStyle::DashDotDot), Qt::DashDotDotLine);
}

TEST(Curves, OpenLinesThroughMappedPointsAndNothingForOnePoint)
{
    TOptions o = DefaultOptions();
    o.CurveStyle = TPenStyle::Solid;
    const auto config = Config({{0, 0}}, {{{10, 10}, {50, 10}, {50, 50}}, {{80, 80}}});
    QImage image = Blank(100, 100);
    QPainter painter(&image);
    DrawCurves(painter, o, *config, [](double x, double y) { return QPoint(int(x), int(y)); });
    painter.end();
    const QColor red(255, 0, 0);
    EXPECT_TRUE(Is(image, 30, 10, red));
    EXPECT_TRUE(Is(image, 50, 30, red));
    EXPECT_FALSE(Is(image, 30, 30, red)); // not closed back to the first point
    EXPECT_EQ(Ink(image, Qt::white), QRect(QPoint(10, 10), QPoint(50, 50)));
}

TEST(Arrows, HeadLengthAndBarbs)
{
    struct Case {
        int dx, dy; // from (100, 100) to (100 + dx, 100 + dy)
        bool head;
        QPoint b1, b2; // relative to the tip
    };
    // h = L/4 at most 30: 12 -> none (3 is not more than 3), 40 -> 10, 200 -> 30.
    // Pointing right the barbs lie at 180 +- 25.7 degrees: B1 below-left, B2
    // above-left; pointing up (y decreasing on the canvas) B1 lies right-below.
    const Case cases[] = {
        {12, 0, false, {}, {}},
        {40, 0, true, {-9, 4}, {-9, -4}},
        {200, 0, true, {-27, 13}, {-27, -13}},
        {0, -40, true, {4, 9}, {-4, 9}},
    };
    for (const Case& c : cases) {
        QImage image = Blank(400, 400);
        QPainter painter(&image);
        DrawArrow(painter, 1, TPenStyle::Solid, 0, 30, 100, 100, 100 + c.dx, 100 + c.dy);
        painter.end();
        const QPoint tip(100 + c.dx, 100 + c.dy);
        const QRect ink = Ink(image, Qt::white);
        if (!c.head) {
            EXPECT_EQ(ink, Box(QPoint(100, 100), tip)) << c.dx; // the shaft alone
            continue;
        }
        EXPECT_TRUE(Is(image, tip.x() + c.b1.x(), tip.y() + c.b1.y(), Qt::black)) << c.dx << " " << c.dy;
        EXPECT_TRUE(Is(image, tip.x() + c.b2.x(), tip.y() + c.b2.y(), Qt::black)) << c.dx << " " << c.dy;
        EXPECT_EQ(ink, Box(QPoint(100, 100), tip) | Box(tip + c.b1, tip + c.b2));
    }
    // The greatest head length caps the head: 5 pixels, barbs at
    // (-round(4.50), +round(2.17)); an arrow of no length draws one point.
    QImage image = Blank(400, 400);
    QPainter painter(&image);
    DrawArrow(painter, 1, TPenStyle::Solid, 0, 5, 100, 100, 300, 100);
    DrawArrow(painter, 1, TPenStyle::Solid, 0, 30, 50, 50, 50, 50);
    painter.end();
    EXPECT_EQ(Ink(image, Qt::white, QRect(200, 90, 200, 20)), QRect(QPoint(200, 98), QPoint(300, 102)));
    EXPECT_TRUE(Is(image, 295, 102, Qt::black));
    EXPECT_EQ(Ink(image, Qt::white, QRect(0, 0, 90, 90)), QRect(50, 50, 1, 1));
}
