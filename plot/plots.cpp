/*
 * Paints the plot and image windows with QPainter on top of the mappings and drawing primitives of
 * render.h. The consensus plot scales the reference's data window to the canvas with SetPlotScale
 * and draws landmark by landmark. The specimen and image plots map coordinates with ImageToCanvas
 * against the canvas height. Estimated configurations need EstimatedConfigsFrame to run first; its
 * frame then sizes and maps each PaintEstimatedConfigPlot call. checkCanvas raises EvekException
 * before a canvas larger than MaxImagePixels is allocated.
 */
#include "plot/plots.h"

#include "fileio/imagelimits.h"
#include "model/exception.h"
#include "model/specimen.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vek {

namespace {

// Shapes are drawn without anti-aliasing, on the pixel grid the mappings
// compute; text keeps its smoothing.
void preparePainter(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

// A copy of the image to draw an overlay on, in a format QPainter draws into
// quickly.
QImage paintableCopy(const QImage& image)
{
    // An image with an alpha channel keeps it in premultiplied form; any other image becomes plain
    // 32-bit RGB.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// Refuses a canvas the image pipeline would refuse to hold.
void checkCanvas(double width, double height, const char* what)
{
    // A NaN or infinite size fails isfinite. The pixel count is computed in double, so a huge
    // width times height cannot overflow before the comparison.
    if (std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1
        && width * height <= static_cast<double>(MaxImagePixels))
        return;
    char text[256];
    // snprintf truncates a message longer than the buffer. The megapixel figure is an integer
    // division, rounded down.
    std::snprintf(text, sizeof text,
        "%s would need a plot of %.0f x %.0f pixels, more than the %lld megapixels an image may have", what, width,
        height, static_cast<long long>(MaxImagePixels / 1000000));
    throw EvekException(text);
}

QImage overlay(const QImage& image, const TSpecimen& config, const TOptions& options, int outHeight, bool curves,
    const TLandmarkSet* selected)
{
    QImage canvas = paintableCopy(image);
    // A null image converts to a null image, which is returned without any painting.
    if (canvas.isNull())
        return canvas;
    QPainter painter(&canvas);
    preparePainter(painter);
    DrawConfiguration(
        painter, options, config, [outHeight](double x, double y) { return ImageToCanvas(x, y, outHeight); }, curves,
        selected);
    return canvas;
}

} // namespace

void DrawConsensusPlot(
    QPainter& painter, const TConsensusPlot& plot, const TOptionsConsen& options, QSize size, QColor background)
{
    // The fill comes before the RefConfig check, so a plot with no reference still shows the
    // background.
    preparePainter(painter);
    painter.fillRect(QRect(QPoint(0, 0), size), background);
    if (!plot.RefConfig)
        return;
    const TSpecimen& ref = *plot.RefConfig;
    const TDataWindow& b = plot.RefBounds;
    // DeltaX and DeltaY shift the data window that is mapped; the extent of the window stays the
    // same.
    const TPlotScale scale
        = SetPlotScale(options, b.XMin, b.YMin, b.XMax, b.YMax, size.width(), size.height(), plot.DeltaX, plot.DeltaY);
    // The grid is drawn first so that the dots and arrows cover it.
    if (plot.Grid)
        plot.Grid->Draw(
            painter, [&scale](double x, double y) { return DataToCanvas(scale, x, y); }, plot.GridPen);

    const int r = options.radius;
    // Aligned specimens are visited only when there is data and at least one of dots or arrows is
    // wanted.
    const bool specimens = plot.AlignedData && (plot.Points || plot.Vectors);
    const bool dots = plot.Points && r > 0;
    const bool arrows = plot.Vectors && options.ArrowWidth > 0;
    // The dots come from stamps, so the arrow pen stays set through the
    // thousands of specimens of a landmark.
    const TDotStamp refDot(options, options.PointFill);
    // Specimen dots take the opposite fill to the reference dot so the two can be told apart.
    const TDotStamp specimenDot(options, !options.PointFill);
    const QPen arrowPen = ArrowPen(options.ArrowWidth, options.ArrowStyle, options.ArrowColor);
    // A landmark set of N bits covers landmarks 1 to N-1, and bit 0 is unused, so capping at size
    // - 1 keeps test(i) in range.
    const unsigned n = std::min(ref.nLM(), static_cast<unsigned>(plot.SelectedLM.size() - 1));
    for (unsigned i = 1; i <= n; ++i) {
        if (!plot.SelectedLM.test(i))
            continue;
        const QPoint p = DataToCanvas(scale, ref.getXY3(i, 1), ref.getXY3(i, 2));
        refDot.draw(painter, p);
        if (options.LabelPoints)
            DrawLandmarkLabel(painter, options, QPoint(p.x() + r + 2, p.y() - 2 * r + 4), static_cast<int>(i));
        if (!specimens)
            continue;
        painter.setPen(arrowPen);
        painter.setBrush(Qt::NoBrush);
        for (const auto& specimen : *plot.AlignedData) {
            // A specimen with fewer landmarks than the reference is skipped for this landmark
            // only.
            if (i > specimen->nLM())
                continue;
            const QPoint q = DataToCanvas(scale, specimen->getXY3(i, 1), specimen->getXY3(i, 2));
            if (dots)
                specimenDot.draw(painter, q);
            // The shaft runs from the reference landmark to the specimen's landmark, with the head
            // at the specimen end.
            if (arrows)
                DrawArrowLines(painter, options.MaxArrowProp, p.x(), p.y(), q.x(), q.y());
        }
    }
}

QImage PaintConsensusPlot(const TConsensusPlot& plot, const TOptionsConsen& options, QSize size, QColor background)
{
    // The canvas is at least 1 x 1. canvas.size() rather than size is passed on, so the fill
    // covers every pixel of the uninitialised canvas even when size is empty.
    QImage canvas(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&canvas);
    DrawConsensusPlot(painter, plot, options, canvas.size(), background);
    return canvas;
}

QSize SpecimenFrameSize(const TSpecimen& specimen)
{
    // Starting at 0 keeps the origin inside the frame; negative coordinates never shrink it.
    double x = 0, y = 0;
    for (unsigned i = 1; i <= specimen.nLM(); ++i) {
        x = std::max(x, specimen.getXY3(i, 1));
        y = std::max(y, specimen.getXY3(i, 2));
    }
    for (unsigned c = 1; c <= specimen.nCurves(); ++c)
        for (unsigned k = 1; k <= specimen.GetNcurvesI(c); ++k) {
            x = std::max(x, specimen.GetCxy3(c, k, 1));
            y = std::max(y, specimen.GetCxy3(c, k, 2));
        }
    // A largest x of 123.4 gives a width of 123 + 10 = 133.
    const double width = std::max(1.0, std::nearbyint(x) + 10), height = std::max(1.0, std::nearbyint(y) + 10);
    checkCanvas(width, height, "The specimen");
    return {static_cast<int>(width), static_cast<int>(height)};
}

QImage PaintSpecimenPlot(const TSpecimen& specimen, const QImage& photo, const TOptions& options,
    const TDeformationGrid* grid, const TGridPen& gridPen)
{
    QImage canvas;
    if (photo.isNull()) {
        canvas = QImage(SpecimenFrameSize(specimen), QImage::Format_RGB32);
        // The new RGB32 image has no defined contents, so it is filled before anything is drawn.
        canvas.fill(ColorFromSetting(options.BackgroundColor));
    } else {
        canvas = paintableCopy(photo);
    }
    QPainter painter(&canvas);
    preparePainter(painter);
    // With a photograph the y flip uses the photograph's height; otherwise it uses the frame's
    // height.
    const int height = canvas.height();
    const TCanvasMap map = [height](double x, double y) { return ImageToCanvas(x, y, height); };
    if (grid)
        grid->Draw(painter, map, gridPen);
    DrawConfiguration(painter, options, specimen, map, true);
    return canvas;
}

TEstimatedConfigsFrame EstimatedConfigsFrame(const TdataList& configs, const TOptions& options)
{
    if (configs.empty())
        throw EvekException("There are no estimated configurations to plot");
    TEstimatedConfigsFrame f;
    // The first landmark seen seeds all four bounds. Configurations without landmarks add nothing,
    // and if none has any, the bounds stay at 0.
    bool first = true;
    for (const auto& config : configs) {
        const TSpecimen& c = *config;
        for (unsigned i = 1; i <= c.nLM(); ++i) {
            const double x = c.getXY3(i, 1), y = c.getXY3(i, 2);
            if (first) {
                f.min_x = f.max_x = x;
                f.min_y = f.max_y = y;
                first = false;
            }
            f.min_x = std::min(f.min_x, x);
            f.max_x = std::max(f.max_x, x);
            f.min_y = std::min(f.min_y, y);
            f.max_y = std::max(f.max_y, y);
        }
    }
    f.xMargin = options.xMargin;
    f.yMargin = options.yMargin;
    // One pixel per unit from x = 0, so a configuration keeps its place in
    // the image frame; data left of 0 widen the canvas to the left.
    f.originX = std::min(0.0, f.min_x);
    // With min_x 5, max_x 305.4 and a margin of 10, originX is 0 and the width is 305 + 20 = 325.
    // With min_x -20 the width is round(325.4) + 20 = 345.
    const double width = std::nearbyint(f.max_x - f.originX) + 2.0 * f.xMargin;
    // The height runs from min_y, unlike x, which runs from originX.
    const double height = std::nearbyint(f.max_y - f.min_y) + 2.0 * f.yMargin;
    checkCanvas(width, height, "The estimated configurations");
    f.ActualWidth = static_cast<int>(width);
    f.ActualHeight = static_cast<int>(height);
    return f;
}

QImage PaintEstimatedConfigPlot(const TSpecimen& config, const TEstimatedConfigsFrame& frame, const TOptions& options)
{
    // A default or zero-sized frame still gives a 1 x 1 canvas.
    QImage canvas(std::max(frame.ActualWidth, 1), std::max(frame.ActualHeight, 1), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    preparePainter(painter);
    DrawConfiguration(
        painter, options, config,
        [&frame](double x, double y) {
            // This mapping must match the frame: the x offset from originX and the y flip against
            // max_y are the ones EstimatedConfigsFrame sized the canvas for.
            return QPoint(frame.xMargin + RoundPixel(x - frame.originX), frame.yMargin + RoundPixel(frame.max_y - y));
        },
        true);
    return canvas;
}

QImage PaintUnwarpedImage(const QImage& image, const TSpecimen& RefConfig, const TOptions& options, int outHeight,
    const TLandmarkSet& SelectedLM)
{
    return overlay(image, RefConfig, options, outHeight, true, &SelectedLM);
}

QImage PaintAverageImage(const QImage& image, const TSpecimen& RefConfig, const TOptions& options, int outHeight)
{
    // A null selection with curves off draws every landmark of RefConfig and none of its curves.
    return overlay(image, RefConfig, options, outHeight, false, nullptr);
}

QImage PaintEstimatedImage(const QImage& image, const TSpecimen& config, const TOptions& options, int outHeight,
    const TLandmarkSet& SelectedLM)
{
    return overlay(image, config, options, outHeight, true, &SelectedLM);
}

QImage PaintImagePlot(const TImagePlot& plot, const TOptions& options, bool showLandmarks)
{
    // This path returns the stored image itself, not a copy.
    if (!showLandmarks || !plot.config || plot.image.isNull())
        return plot.image;
    const int height = plot.image.height();
    switch (plot.kind) {
    case TImagePlotKind::Unwarped:
        return PaintUnwarpedImage(plot.image, *plot.config, options, height, plot.SelectedLM);
    case TImagePlotKind::Average:
        return PaintAverageImage(plot.image, *plot.config, options, height);
    case TImagePlotKind::Estimated:
        // Estimated breaks out of the switch and is painted by the final return.
        break;
    }
    return PaintEstimatedImage(plot.image, *plot.config, options, height, plot.SelectedLM);
}

} // namespace vek
