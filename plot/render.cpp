/*
 * Maps data and image coordinates to pixel points, converts stored colours and line styles to Qt,
 * and draws the primitives the plots are built from: dots, labels, curves and arrows. SetPlotScale
 * gives one factor for both axes, and DataToCanvas applies it with y flipped. ImageToCanvas flips
 * y against the image height instead. DrawConfiguration draws each selected landmark's dot and
 * label and then the curves through the map it is given. TDotStamp pre-renders one dot so that
 * many copies can be drawn as images.
 */
#include "plot/render.h"

#include "model/specimen.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vek {

int RoundPixel(double v)
{
    // The limit of 2^28 keeps the result far inside int, and infinities clamp to plus or minus the
    // limit; NaN gives 0.
    constexpr double limit = 1 << 28;
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, -limit, limit)));
}

QColor ColorFromSetting(TColor color)
{
    const auto c = static_cast<std::uint32_t>(color);
    // The lowest byte is red, the next green, the third blue, and the top byte is ignored; 32768
    // gives (0, 128, 0).
    return QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff), static_cast<int>((c >> 16) & 0xff));
}

Qt::PenStyle QtPenStyle(TPenStyle style, int width)
{
    // Lines wider than one pixel are always drawn solid; the stored style applies only at width 1
    // or less.
    if (width > 1)
        return Qt::SolidLine;
    switch (style) {
    case TPenStyle::Solid:
        return Qt::SolidLine;
    case TPenStyle::Dash:
        return Qt::DashLine;
    case TPenStyle::Dot:
        return Qt::DotLine;
    case TPenStyle::DashDot:
        return Qt::DashDotLine;
    case TPenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    }
    // A style value outside the enum is drawn solid.
    return Qt::SolidLine;
}

namespace {

QPen linePen(TColor color, int width, TPenStyle style)
{
    // A width of 0 is drawn 1 pixel wide, while QtPenStyle still receives the stored width.
    QPen pen(ColorFromSetting(color), std::max(width, 1), QtPenStyle(style, width), Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

} // namespace

TPlotScale SetPlotScale(
    const TOptions& options, double min_x, double min_y, double max_x, double max_y, int W, int H, double dx, double dy)
{
    TPlotScale s;
    s.min_x = min_x + dx;
    s.max_x = max_x + dx;
    s.min_y = min_y + dy;
    s.max_y = max_y + dy;
    // The ranges come from the unshifted bounds; a shift moves the window without changing its
    // extent.
    s.range_x = max_x - min_x;
    s.range_y = max_y - min_y;
    s.xMargin = options.xMargin;
    s.yMargin = options.yMargin;
    s.ActualWidth = W;
    s.ActualHeight = H;

    const double width = W - 2.0 * s.xMargin;
    const double height = H - 2.0 * s.yMargin;
    const bool spreadX = s.range_x > 0;
    const bool spreadY = s.range_y > 0;
    if (spreadX && spreadY) {
        // With W 400, H 300, margins of 10, range_x 100 and range_y 50, FactX is 3.8 and FactY is
        // 5.6. Since 300 * 100 >= 50 * 400, FactY becomes 3.8.
        s.FactX = width / s.range_x;
        s.FactY = height / s.range_y;
        // H / W >= range_y / range_x, without dividing by a zero width.
        if (H * s.range_x >= s.range_y * W)
            s.FactY = s.FactX;
        else
            s.FactX = s.FactY;
        return s;
    }
    // All landmarks on one line (or one point): the spread axis sets the
    // scale for both, the other is centred in the canvas.
    if (spreadX)
        s.FactX = s.FactY = width / s.range_x;
    else if (spreadY)
        s.FactX = s.FactY = height / s.range_y;
    else
        s.FactX = s.FactY = 1;
    // Moving min_x left by half the drawable width lands every x at xMargin + width / 2. A
    // negative width makes the factor negative and skips the centring.
    if (!spreadX && s.FactX > 0)
        s.min_x -= width / 2 / s.FactX;
    if (!spreadY && s.FactY > 0)
        s.max_y += height / 2 / s.FactY;
    return s;
}

QPoint DataToCanvas(const TPlotScale& scale, double x, double y)
{
    // max_y maps to the top margin, so y grows upward on screen.
    return {scale.xMargin + RoundPixel(scale.FactX * (x - scale.min_x)),
        scale.yMargin + RoundPixel(scale.FactY * (scale.max_y - y))};
}

QPoint ImageToCanvas(double x, double y, int imageHeight) { return {RoundPixel(x), RoundPixel(imageHeight - y)}; }

TLandmarkSet AllLandmarks()
{
    // Every bit is set and then bit 0 is cleared, because landmarks are numbered from 1.
    TLandmarkSet s;
    s.set();
    s.reset(0);
    return s;
}

void DrawLandmarkDot(QPainter& painter, const TOptions& options, QPoint p, bool filled)
{
    const int r = options.radius;
    // A radius of 0 or less draws no dot.
    if (r <= 0)
        return;
    const QColor color = ColorFromSetting(options.PointColor);
    painter.setPen(QPen(color, 1, Qt::SolidLine));
    painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    // With aliased drawing the outline covers X - R to X + R: centred on p.
    painter.drawEllipse(QRect(p.x() - r, p.y() - r, 2 * r, 2 * r));
}

TDotStamp::TDotStamp(const TOptions& options, bool filled) : FRadius(options.radius)
{
    if (FRadius <= 0)
        return;
    // The stamp is 2R + 1 pixels square so that a dot centred at (R, R) fits with its outline
    // reaching X + R.
    FImage = QImage(2 * FRadius + 1, 2 * FRadius + 1, QImage::Format_ARGB32_Premultiplied);
    FImage.fill(Qt::transparent);
    QPainter painter(&FImage);
    DrawLandmarkDot(painter, options, QPoint(FRadius, FRadius), filled);
}

void TDotStamp::draw(QPainter& painter, QPoint p) const
{
    // A radius of 0 or less leaves the stamp null, so nothing is drawn.
    if (!FImage.isNull())
        painter.drawImage(QPoint(p.x() - FRadius, p.y() - FRadius), FImage);
}

void DrawLandmarkLabel(QPainter& painter, const TOptions& options, QPoint topLeft, int number)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // Points at 96 pixels per inch, whatever the canvas's resolution.
    font.setPixelSize(std::max(1, RoundPixel(options.LabelSize * 96.0 / 72.0)));
    painter.setFont(font);
    // Labels are always black, whatever PointColor is.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(font);
    // Adding the ascent moves the baseline down, so the text's top sits at topLeft.
    painter.drawText(QPoint(topLeft.x(), topLeft.y() + metrics.ascent()), QString::number(number));
}

void DrawCurves(QPainter& painter, const TOptions& options, const TSpecimen& config, const TCanvasMap& map)
{
    const unsigned n = config.nCurves();
    if (n == 0)
        return;
    painter.setPen(linePen(options.CurveColor, options.CurveWidth, options.CurveStyle));
    painter.setBrush(Qt::NoBrush);
    QPolygon line;
    for (unsigned c = 1; c <= n; ++c) {
        const unsigned points = config.GetNcurvesI(c);
        // A curve with fewer than two points cannot form a line and is skipped.
        if (points < 2)
            continue;
        // One polygon is reused and resized for each curve.
        line.resize(static_cast<int>(points));
        for (unsigned k = 1; k <= points; ++k)
            line[static_cast<int>(k - 1)] = map(config.GetCxy3(c, k, 1), config.GetCxy3(c, k, 2));
        painter.drawPolyline(line);
    }
}

void DrawConfiguration(QPainter& painter, const TOptions& options, const TSpecimen& config, const TCanvasMap& map,
    bool curves, const TLandmarkSet* selected)
{
    const int r = options.radius;
    const unsigned n = config.nLM();
    for (unsigned i = 1; i <= n; ++i) {
        // A null selection draws every landmark; numbers beyond the bitset's size are skipped.
        if (selected && (i >= selected->size() || !selected->test(i)))
            continue;
        const QPoint p = map(config.getXY3(i, 1), config.getXY3(i, 2));
        DrawLandmarkDot(painter, options, p, options.PointFill);
        if (options.LabelPoints)
            DrawLandmarkLabel(painter, options, QPoint(p.x() + r, p.y() - 2 * r), static_cast<int>(i));
    }
    // The curves are drawn after the landmarks, so they lie over the dots.
    if (curves)
        DrawCurves(painter, options, config, map);
}

QPen ArrowPen(int width, TPenStyle style, TColor color) { return linePen(color, width, style); }

void DrawArrow(
    QPainter& painter, int width, TPenStyle style, TColor color, double maxHead, int X1, int Y1, int X2, int Y2)
{
    painter.setPen(ArrowPen(width, style, color));
    painter.setBrush(Qt::NoBrush);
    DrawArrowLines(painter, maxHead, X1, Y1, X2, Y2);
}

void DrawArrowLines(QPainter& painter, double maxHead, int X1, int Y1, int X2, int Y2)
{
    painter.drawLine(X1, Y1, X2, Y2);

    const double length = std::hypot(static_cast<double>(X2 - X1), static_cast<double>(Y2 - Y1));
    // The head is a quarter of the shaft, capped at maxHead: a shaft of 40 gives 10. A head of 3
    // pixels or less, or a NaN cap, draws only the shaft.
    const double h = std::min(length / 4, maxHead);
    if (!(h > 3))
        return;
    constexpr double pi = std::numbers::pi;
    // Y1 - Y2 is used because canvas y grows downward, so theta is measured in the usual
    // mathematical orientation.
    const double theta = std::atan2(static_cast<double>(Y1 - Y2), static_cast<double>(X2 - X1));
    // The two barbs point back along the shaft, pi/7 to either side of the reversed direction.
    double a = theta + pi + pi / 7;
    double b = theta + pi - pi / 7;
    if (a > 2 * pi)
        a -= 2 * pi;
    if (b > 2 * pi)
        b -= 2 * pi;
    // sin is subtracted from Y2 for the same downward y axis.
    const QPoint head[3] = {QPoint(X2 + RoundPixel(h * std::cos(a)), Y2 - RoundPixel(h * std::sin(a))), QPoint(X2, Y2),
        QPoint(X2 + RoundPixel(h * std::cos(b)), Y2 - RoundPixel(h * std::sin(b)))};
    painter.drawPolyline(head, 3);
}

} // namespace vek
