#pragma once

#include "plot/options.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <bitset>
#include <functional>

class QPainter;
class QPen;
class QPen;

namespace vek {

class TSpecimen;

// The drawing every plot and image window shares. Canvas pixels run from
// (0, 0) at the top-left corner, x to the right and y downwards; data
// coordinates have y upwards. Every pixel position computed from a real
// number rounds to the nearest integer, halves to the even neighbour, as
// everywhere in the program. Text needs a QGuiApplication (the fonts).

// The nearest integer, halves to even; positions far outside any canvas are
// held at +-2^28 so that a wild coordinate cannot overflow the conversion.
int RoundPixel(double v);

// A colour of the settings' encoding: red in the lowest byte, then green,
// then blue; the highest byte is ignored.
QColor ColorFromSetting(TColor color);

// The pen style of a line of the given width. Only one-pixel lines are drawn
// with a pattern (the option dialogs switch wider lines to "Solid"); an
// unknown style draws solid.
Qt::PenStyle QtPenStyle(TPenStyle style, int width = 1);

// The mapping of one paint of a scaled plot: the data window (shifted),
// its size, the pixels per data unit, the margins and the canvas size. It
// is computed by every paint, never kept in an option set.
struct TPlotScale {
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    double range_x = 0, range_y = 0;
    double FactX = 1, FactY = 1;
    int xMargin = 0, yMargin = 0;
    int ActualWidth = 0, ActualHeight = 0;
};

// Fits the data window, shifted by (dx, dy), into a canvas of W x H pixels
// within the option set's margins, with the same scale on both axes: the
// axis that fills first sets the scale, the space left over lies to the
// right or at the bottom. A window of zero width (or height) takes the
// other axis's scale and is centred across; a single point is drawn at one
// pixel per unit in the centre.
TPlotScale SetPlotScale(const TOptions& options, double min_x, double min_y, double max_x, double max_y, int W, int H,
    double dx = 0, double dy = 0);

// The scaled mapping: (min_x, max_y) lands on (xMargin, yMargin).
QPoint DataToCanvas(const TPlotScale& scale, double x, double y);

// The unscaled mapping over an image whose pixel grid is the data's unit:
// X = round(x), Y = round(H - y) with H the image's height.
QPoint ImageToCanvas(double x, double y, int imageHeight);

// A mapping from data coordinates to canvas pixels.
using TCanvasMap = std::function<QPoint(double x, double y)>;

// Landmark numbers to draw: bit i for landmark i (1 to 255).
using TLandmarkSet = std::bitset<256>;
// Every landmark number up to 255, as the workspace holds after loading.
TLandmarkSet AllLandmarks();

// The landmark dot at p: a ring of radius `radius` in PointColor, filled
// with PointColor when `filled`; nothing when the radius is 0.
void DrawLandmarkDot(QPainter& painter, const TOptions& options, QPoint p, bool filled);

// The same dot, drawn from an image of it made once: for the many dots of
// one paint (the consensus plot of a large study), pixel for pixel what
// DrawLandmarkDot draws, and it leaves the painter's pen alone.
class TDotStamp {
public:
    TDotStamp(const TOptions& options, bool filled);
    void draw(QPainter& painter, QPoint p) const;

private:
    QImage FImage;
    int FRadius;
};

// The landmark's number in "Arial" (or what the system substitutes),
// LabelSize points, black, without background, its top-left corner at
// topLeft.
void DrawLandmarkLabel(QPainter& painter, const TOptions& options, QPoint topLeft, int number);

// The curves of a configuration, each an open line through its mapped points
// with the curve pen of the option set. A curve of one point draws nothing.
void DrawCurves(QPainter& painter, const TOptions& options, const TSpecimen& config, const TCanvasMap& map);

// A configuration: for each landmark the dot, then its number (top-left at
// (X + R, Y - 2R)) when LabelPoints is set; then the curves when `curves`.
// With `selected`, only landmarks whose number is in it (so none above 255).
void DrawConfiguration(QPainter& painter, const TOptions& options, const TSpecimen& config, const TCanvasMap& map,
    bool curves, const TLandmarkSet* selected = nullptr);

// A line from (X1, Y1) to (X2, Y2) with an open arrowhead at its end: the
// head is a quarter of the length but at most maxHead pixels, and none when
// that is 3 pixels or less; its barbs point back at pi/7 either side.
void DrawArrow(
    QPainter& painter, int width, TPenStyle style, TColor color, double maxHead, int X1, int Y1, int X2, int Y2);
// The pen DrawArrow sets, and the arrow drawn with the painter's pen as it
// is (for many arrows in a row).
QPen ArrowPen(int width, TPenStyle style, TColor color);
void DrawArrowLines(QPainter& painter, double maxHead, int X1, int Y1, int X2, int Y2);

} // namespace vek
