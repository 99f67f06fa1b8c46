/*
 * Paints the pictures of the shape variation window into QImages: the scores plot, a scatter of
 * each specimen's scores on two components beside a bar chart of the percent of variance, and the
 * shape preview, a configuration over the consensus and a deformation grid beside a warped image.
 * ScoresLayoutOf works out the boxes and the data window from the canvas size alone.
 * PaintScoresPlot and ScoresPlotSpecimenAt both call it with the same size, so the hit test finds
 * the dots where the paint put them. PaintShapePreview fits the landmarks and grid lines into the
 * left half and hands a TCanvasMap to the grid and to DrawConfiguration.
 */
#include "plot/shapeplots.h"

#include "fileio/pcafiles.h"
#include "model/numfmt.h"
#include "model/specimen.h"
#include "numerics/matrix.h"
#include "numerics/shapevariation.h"
#include "plot/deformationgrid.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>

namespace vek {

namespace {

// Room kept around a box: ScoresLayoutOf starts the scatter kAxisLeft from the left edge and ends
// it kAxisBelow above the bottom, and drawBoxTitle writes into the kTitleHeight strip above each
// box.
constexpr int kTitleHeight = 24; // a box's title above it
constexpr int kAxisBelow = 44; // tick labels and the axis title below a box
constexpr int kAxisLeft = 64; // tick labels and the axis title left of a box
const QColor kFrame(120, 120, 120);
const QColor kZeroLine(175, 175, 175);
const QColor kBar(90, 130, 180);
const QColor kBarChosen(230, 130, 40);
const QColor kTextColor(30, 30, 30);

// The bytes are read as UTF-8 up to the first zero byte, since they pass through c_str.
QString text(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// The style hint lets Qt pick some sans-serif face where Arial is missing; the size is in pixels,
// so it does not follow the screen's point scaling.
QFont plotFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// About `count` round steps across [lo, hi]: 1, 2 or 5 times a power of ten.
double tickStep(double lo, double hi, int count)
{
    // A count below 1 counts as 1; a span that is zero, negative, NaN or infinite gives a step of
    // 1.
    const double raw = (hi - lo) / std::max(count, 1);
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // The first of 1, 2 or 5 times the power that reaches the raw step wins: 0 to 0.7 in 5 steps
    // gives a raw 0.14, power 0.1, and 0.2; 0 to 37 in 4 gives a raw 9.25, which none of 1, 2 or 5
    // reaches, so 10.
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

// The decimals a tick label of this step needs.
int decimalsOf(double step) { return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9))); }

QString number(double v, int decimals, char decimal)
{
    // A tick reached by adding steps can come out as a tiny negative value such as -1e-17, which
    // would print as "-0".
    if (std::fabs(v) < 1e-12)
        v = 0; // no "-0"
    return text(FormatFixed(v, 0, decimals, decimal));
}

// The component is 1-based and indexes Percent at component - 1, printed with one decimal.
QString percentTitle(const TShapeVariation& pca, int component, char decimal)
{
    return QStringLiteral("PC%1 (%2%)")
        .arg(component)
        .arg(text(FormatFixed(pca.Percent[static_cast<size_t>(component - 1)], 0, 1, decimal)));
}

// The specimen index is 0-based here, while Score takes 1-based indices. Component 0 scores every
// specimen 0, so with YComponent 0 all dots lie on one horizontal line.
double score(const TShapeVariation& pca, int specimen, int component)
{
    return component > 0 ? pca.Score(specimen + 1, component) : 0.0;
}

// At least 2 pixels, so a radius of 0, which draws no landmark dot, still gives visible scores
// dots.
int dotRadius(const TOptions& options) { return std::max(2, options.radius); }

// The data window of one axis: the scores with a little room, never empty.
void windowOf(const TShapeVariation& pca, int component, double& lo, double& hi)
{
    // Both ends start at 0, so the window always contains zero and the dashed zero lines fall
    // inside the box.
    lo = hi = 0;
    for (int i = 0; i < pca.nSpecimens; ++i) {
        const double v = score(pca, i, component);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The padding is 8% of the span on each side: scores from -2 to 3 give a window from -2.4 to
    // 3.4. When every score is 0 (component 0, or no specimens), 1e-3 keeps the window non-empty,
    // so TScoresLayout::map never divides by zero.
    const double pad = hi > lo ? 0.08 * (hi - lo) : 1e-3;
    lo -= pad;
    hi += pad;
}

void drawBoxTitle(QPainter& p, const QRect& box, const QString& title)
{
    p.setFont(plotFont(13, true));
    p.setPen(kTextColor);
    p.drawText(QRect(box.left(), box.top() - kTitleHeight, box.width(), kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
        title);
}

// The steps run in this order: the title, the frame, the ticks, the zero lines, the axis titles,
// the dots, the ring of the highlight and the legend. The save before the dots is paired with the
// restore at the very end, so the legend is also clipped to the box and antialiased.
void drawScatter(QPainter& p, const TScoresPlot& plot, const TScoresLayout& l, const TOptions& options)
{
    const TShapeVariation& pca = *plot.Pca;
    drawBoxTitle(p, l.Scatter, QStringLiteral("Scores"));
    p.setPen(kFrame);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline of a QRect covers one pixel more than its width and height, so the rect
    // is shrunk to keep the frame inside the box.
    p.drawRect(l.Scatter.adjusted(0, 0, -1, -1));
    const QFont small = plotFont(11);
    const QFontMetrics fm(small);
    p.setFont(small);

    // Ticks and the lines through zero.
    auto ticks = [&](double lo, double hi, bool xAxis) {
        // The x axis asks for a tick about every 90 pixels, at least 2; the y axis always asks for
        // 5.
        const double step = tickStep(lo, hi, xAxis ? std::max(2, l.Scatter.width() / 90) : 5);
        const int decimals = decimalsOf(step);
        // The first tick is the first multiple of the step at or above lo, and the tolerance keeps
        // a last tick that lands on hi. For -2.4 to 3.4 the step is 2 with no decimals, giving
        // ticks at -2, 0 and 2.
        for (double v = std::ceil(lo / step) * step; v <= hi + 1e-12; v += step) {
            // Only the coordinate along the axis is used, so the other axis's minimum serves as a
            // placeholder.
            const QPointF at = xAxis ? l.map(v, l.MinY) : l.map(l.MinX, v);
            const QString label = number(v, decimals, plot.Decimal);
            p.setPen(kFrame);
            if (xAxis) {
                p.drawLine(QPointF(at.x(), l.Scatter.bottom()), QPointF(at.x(), l.Scatter.bottom() + 4));
                p.setPen(kTextColor);
                p.drawText(QRectF(at.x() - 40, l.Scatter.bottom() + 5, 80, fm.height()), Qt::AlignHCenter, label);
            } else {
                p.drawLine(QPointF(l.Scatter.left() - 4, at.y()), QPointF(l.Scatter.left(), at.y()));
                p.setPen(kTextColor);
                p.drawText(QRectF(l.Scatter.left() - 48, at.y() - fm.height() / 2.0, 42, fm.height()),
                    Qt::AlignRight | Qt::AlignVCenter, label);
            }
        }
    };
    ticks(l.MinX, l.MaxX, true);
    // With no y component, the y axis gets no ticks and no horizontal zero line, since every dot
    // sits at y = 0.
    if (plot.YComponent > 0)
        ticks(l.MinY, l.MaxY, false);
    p.save();
    p.setClipRect(l.Scatter);
    p.setPen(QPen(kZeroLine, 1, Qt::DashLine));
    const QPointF zero = l.map(0, 0);
    p.drawLine(QPointF(zero.x(), l.Scatter.top()), QPointF(zero.x(), l.Scatter.bottom()));
    if (plot.YComponent > 0)
        p.drawLine(QPointF(l.Scatter.left(), zero.y()), QPointF(l.Scatter.right(), zero.y()));
    p.restore();

    // Axis titles with their percent of variance.
    p.setFont(plotFont(12));
    p.setPen(kTextColor);
    // The x title sits below the tick labels, offset by the height of the 11-pixel font they use.
    p.drawText(QRect(l.Scatter.left(), l.Scatter.bottom() + 6 + fm.height(), l.Scatter.width(), 20),
        Qt::AlignHCenter | Qt::AlignTop, percentTitle(pca, plot.XComponent, plot.Decimal));
    if (plot.YComponent > 0) {
        p.save();
        // The y title is drawn in a frame rotated a quarter turn, so it reads upwards. Its rect
        // spans half the box's height on either side of the origin, which centres it on the box.
        p.translate(l.Scatter.left() - kAxisLeft + 4, l.Scatter.center().y());
        p.rotate(-90);
        p.drawText(QRect(-l.Scatter.height() / 2, 0, l.Scatter.height(), 20), Qt::AlignHCenter | Qt::AlignTop,
            percentTitle(pca, plot.YComponent, plot.Decimal));
        p.restore();
    }

    // The dots, the one under the mouse last and ringed.
    const int r = dotRadius(options);
    const QColor single = ColorFromSetting(options.PointColor);
    p.save();
    p.setClipRect(l.Scatter);
    p.setRenderHint(QPainter::Antialiasing, true);
    auto dot = [&](int i) {
        // GroupOf is indexed by the 0-based specimen, so it needs at least nSpecimens entries.
        // Each dot gets a darker rim in its own colour.
        const QColor fill = plot.Groups ? GroupColor(plot.Groups->GroupOf[static_cast<size_t>(i)]) : single;
        p.setPen(QPen(fill.darker(150), 1));
        p.setBrush(fill);
        p.drawEllipse(l.map(score(pca, i, plot.XComponent), score(pca, i, plot.YComponent)), r, r);
    };
    // The highlighted specimen is left out here and drawn last, so it lies over any dot that
    // covers it. A Highlight of -1, or any other value out of range, gets no ring, and every dot
    // is drawn in the loop.
    for (int i = 0; i < pca.nSpecimens; ++i)
        if (i != plot.Highlight)
            dot(i);
    if (plot.Highlight >= 0 && plot.Highlight < pca.nSpecimens) {
        dot(plot.Highlight);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(l.map(score(pca, plot.Highlight, plot.XComponent), score(pca, plot.Highlight, plot.YComponent)),
            r + 4, r + 4);
    }

    // The legend of the groups.
    if (plot.Groups && plot.Groups->Count() > 0) {
        const TSpecimenGroups& g = *plot.Groups;
        p.setFont(small);
        QStringList lines;
        int width = 0;
        for (int k = 0; k < g.Count(); ++k) {
            // Names are cut at 160 pixels with an ellipsis, then followed by the group's member
            // count in parentheses.
            const QString line = fm.elidedText(text(g.Names[static_cast<size_t>(k)]), Qt::ElideRight, 160)
                + QStringLiteral(" (%1)").arg(g.Members(k).size());
            lines << line;
            width = std::max(width, fm.horizontalAdvance(line));
        }
        // A row is tall enough for a line of text or a dot, whichever is larger, plus 2 pixels of
        // spacing.
        const int rowH = std::max(fm.height(), 2 * r + 2) + 2;
        const QSize size(width + 2 * r + 16, rowH * g.Count() + 8);
        // In the corner of the scatter that hides the fewest dots, the top
        // right one first.
        QRect box;
        int hidden = -1;
        // Odd corners lie on the right and corners below 2 at the top, so the order tried is top
        // right, top left, bottom right, bottom left. The strict comparison keeps the earlier
        // corner on a tie.
        for (const int corner : {1, 0, 3, 2}) {
            const QPoint at(corner % 2 ? l.Scatter.right() - size.width() - 6 : l.Scatter.left() + 6,
                corner < 2 ? l.Scatter.top() + 6 : l.Scatter.bottom() - size.height() - 6);
            const QRect candidate(at, size);
            int count = 0;
            for (int i = 0; i < pca.nSpecimens; ++i) {
                const QPoint dotAt = l.map(score(pca, i, plot.XComponent), score(pca, i, plot.YComponent)).toPoint();
                // The candidate box is grown by the dot radius, so a dot whose centre lies just
                // outside but whose disc reaches in still counts as hidden.
                count += candidate.adjusted(-r, -r, r, r).contains(dotAt) ? 1 : 0;
            }
            if (hidden < 0 || count < hidden) {
                hidden = count;
                box = candidate;
            }
        }
        p.setPen(kFrame);
        // An alpha of 220 lets the dots under the legend show faintly.
        QColor paper(255, 255, 255, 220);
        p.setBrush(paper);
        p.drawRect(box);
        for (int k = 0; k < g.Count(); ++k) {
            // y is the centre of row k, below a 4-pixel top padding.
            const int y = box.top() + 4 + k * rowH + rowH / 2;
            const QColor c = GroupColor(k);
            p.setPen(QPen(c.darker(150), 1));
            p.setBrush(c);
            p.drawEllipse(QPointF(box.left() + 6 + r, y), r, r);
            p.setPen(kTextColor);
            p.drawText(QRect(box.left() + 2 * r + 12, y - rowH / 2, width + 4, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                lines[k]);
        }
    }
    p.restore();
}

void drawBars(QPainter& p, const TScoresPlot& plot, const QRect& box)
{
    const TShapeVariation& pca = *plot.Pca;
    drawBoxTitle(p, box, QStringLiteral("Percent of variance"));
    const int shown = std::min(pca.Components(), kMaxVarianceBars);
    // The axis runs to the first component's percent rounded up to a multiple of 10, and to 5 when
    // that is 0. For 43.2 the top is 50, the tick step is tickStep(0, 50, 4) = 20, and the ticks
    // are 0, 20 and 40.
    const double top = std::max(5.0, std::ceil(pca.Percent[0] / 10.0) * 10.0);
    const QFont small = plotFont(11);
    const QFontMetrics fm(small);
    p.setFont(small);
    p.setPen(kFrame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    const double step = tickStep(0, top, 4);
    for (double v = 0; v <= top + 1e-9; v += step) {
        const double y = box.bottom() - v / top * box.height();
        p.setPen(kFrame);
        p.drawLine(QPointF(box.left() - 4, y), QPointF(box.left(), y));
        p.setPen(kTextColor);
        p.drawText(QRectF(box.left() - 40, y - fm.height() / 2.0, 34, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
            number(v, 0, plot.Decimal));
    }
    // PaintScoresPlot calls this only when there is at least one component, so shown is at least 1
    // and the slot is finite.
    const double slot = static_cast<double>(box.width()) / shown;
    // Bars are numbered only every few slots, so the labels stay about 1.6 widths of "20" apart.
    // With a 12-pixel slot and a 12-pixel "20", that is 19.2 / 12, rounded up to 2: bars 1, 3, 5
    // and so on.
    const int every = std::max(1, static_cast<int>(std::ceil(fm.horizontalAdvance(QStringLiteral("20")) * 1.6 / slot)));
    for (int j = 1; j <= shown; ++j) {
        const double h = pca.Percent[static_cast<size_t>(j - 1)] / top * box.height();
        const QRectF bar(box.left() + (j - 1) * slot + slot * 0.15, box.bottom() - h, slot * 0.7, h);
        // The bars of both plotted components get the other colour.
        const bool chosen = j == plot.XComponent || j == plot.YComponent;
        p.fillRect(bar, chosen ? kBarChosen : kBar);
        if ((j - 1) % every == 0) {
            p.setPen(kTextColor);
            p.drawText(
                QRectF(bar.center().x() - 20, box.bottom() + 5, 40, fm.height()), Qt::AlignHCenter, QString::number(j));
        }
    }
    p.setFont(plotFont(12));
    p.setPen(kTextColor);
    const QString title = pca.Components() > shown
        ? QStringLiteral("Component (%1 of %2)").arg(shown).arg(pca.Components())
        : QStringLiteral("Component");
    p.drawText(
        QRect(box.left(), box.bottom() + 6 + fm.height(), box.width(), 20), Qt::AlignHCenter | Qt::AlignTop, title);
}

} // namespace

QColor GroupColor(int group)
{
    static const std::array<QColor, 12> colors = {QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44),
        QColor(214, 39, 40), QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(127, 127, 127),
        QColor(188, 189, 34), QColor(23, 190, 207), QColor(0, 0, 128), QColor(128, 0, 0)};
    // A negative group takes the first colour, and the twelve colours repeat: group 12 (0-based)
    // gets group 0's colour.
    return colors[static_cast<size_t>(std::max(group, 0)) % colors.size()];
}

QPointF TScoresLayout::map(double x, double y) const
{
    // Linear on each axis with y flipped. QRect::bottom() is top + height - 1, so the + 1 puts
    // MinY on the line just below the box and MaxY on its top. With top 32 and height 100, MinY
    // lands at 132 and MaxY at 32.
    return {Scatter.left() + (x - MinX) / (MaxX - MinX) * Scatter.width(),
        Scatter.bottom() + 1 - (y - MinY) / (MaxY - MinY) * Scatter.height()};
}

TScoresLayout ScoresLayoutOf(const TScoresPlot& plot, QSize size)
{
    TScoresLayout l;
    const int w = std::max(size.width(), 1), h = std::max(size.height(), 1);
    // The bar chart takes 28% of the width, held between 120 and 340 pixels. At a width of 800 it
    // is 224 pixels: the scatter ends at x 552, and the bars run from 612 to 788.
    const int barsWidth = std::clamp(w * 28 / 100, 120, 340);
    const int top = 8 + kTitleHeight, bottom = h - kAxisBelow;
    l.Scatter = QRect(
        QPoint(kAxisLeft, top), QPoint(std::max(kAxisLeft + 10, w - barsWidth - 24), std::max(top + 10, bottom)));
    // The max() calls keep each box at least 10 pixels wide and tall on a tiny canvas.
    l.Bars = QRect(
        QPoint(w - barsWidth + 36, top), QPoint(std::max(w - barsWidth + 46, w - 12), std::max(top + 10, bottom)));
    // Without a Pca, the data window keeps its defaults of 0 to 1.
    if (plot.Pca) {
        windowOf(*plot.Pca, plot.XComponent, l.MinX, l.MaxX);
        windowOf(*plot.Pca, plot.YComponent, l.MinY, l.MaxY);
    }
    return l;
}

QImage PaintScoresPlot(const TScoresPlot& plot, const TOptions& options, QSize size, QColor background)
{
    // The canvas is at least one pixel each way. Without a Pca, or with no components, it holds
    // only the background.
    QImage canvas(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    canvas.fill(background);
    if (!plot.Pca || plot.Pca->Components() < 1)
        return canvas;
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const TScoresLayout l = ScoresLayoutOf(plot, canvas.size());
    drawScatter(p, plot, l, options);
    drawBars(p, plot, l.Bars);
    return canvas;
}

int ScoresPlotSpecimenAt(const TScoresPlot& plot, const TOptions& options, QSize size, QPointF point)
{
    if (!plot.Pca)
        return -1;
    const TScoresLayout l = ScoresLayoutOf(plot, size.expandedTo(QSize(1, 1)));
    // Points more than 4 pixels outside the scatter find nothing.
    if (!QRectF(l.Scatter).adjusted(-4, -4, 4, 4).contains(point))
        return -1;
    // A dot is found within its radius plus 3 pixels. Squared distances are compared, and <= gives
    // a tie to the later specimen.
    const double reach = dotRadius(options) + 3;
    int best = -1;
    double bestDistance = reach * reach;
    for (int i = 0; i < plot.Pca->nSpecimens; ++i) {
        const QPointF d = l.map(score(*plot.Pca, i, plot.XComponent), score(*plot.Pca, i, plot.YComponent)) - point;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

QImage PaintShapePreview(
    const TShapePreview& preview, const TOptions& options, QSize size, QColor background, double ratio)
{
    const QSize logical = size.expandedTo(QSize(1, 1));
    // The image holds logical size times ratio device pixels. With the device pixel ratio set on
    // it, the painter below works in logical pixels.
    QImage canvas(logical * ratio, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(background);
    if (!preview.Consensus || !preview.Shape)
        return canvas;
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const int w = logical.width(), h = logical.height();
    // The right half takes the rest, so on an odd width it is one pixel wider.
    const QRect left(0, 0, w / 2, h), right(w / 2, 0, w - w / 2, h);

    // The configuration: its box takes in the consensus, the shape and the grid.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    auto take = [&](double x, double y) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    };
    // Landmarks are 1-based, and columns 1 and 2 are x and y.
    for (const TSpecimen* s : {preview.Consensus, preview.Shape})
        for (unsigned i = 1; i <= s->nLM(); ++i)
            take(s->getXY3(i, 1), s->getXY3(i, 2));
    // The deformed grid lines reach beyond the landmarks, so taking them in keeps the grid inside
    // the left half too.
    if (preview.Grid && preview.Grid->Ready())
        for (const auto& line : preview.Grid->Lines())
            for (const Tcoords& q : line)
                take(q[0], q[1]);
    const int margin = 10 + dotRadius(options);
    const int captionHeight = preview.Caption.isEmpty() ? 0 : 22;
    // A span of zero, from a single point or all points on one line, is raised to 1e-9 so the
    // division stays finite.
    const double rx = std::max(x1 - x0, 1e-9), ry = std::max(y1 - y0, 1e-9);
    // Both axes share the smaller of the two fitting scales, and the caption's height is taken off
    // the vertical room.
    const double scale = std::max(
        1e-9, std::min((left.width() - 2.0 * margin) / rx, (left.height() - 2.0 * margin - captionHeight) / ry));
    // ox centres the box horizontally: x0 lands at (width - rx * scale) / 2 from the left.
    const double ox = left.left() + (left.width() - rx * scale) / 2 - x0 * scale;
    // y is flipped and the box is centred in the room below the caption. With height 200, caption
    // 22 and ry * scale 100, y0 lands at 22 + (178 + 100) / 2 = 161 and y1 at 61.
    const double oy = captionHeight + (left.height() - captionHeight + ry * scale) / 2 + y0 * scale;
    const TCanvasMap map = [ox, oy, scale](double x, double y) {
        return QPoint(RoundPixel(ox + x * scale), RoundPixel(oy - y * scale));
    };
    // The grid is drawn first, so the dots lie over it.
    if (preview.Grid)
        preview.Grid->Draw(p, map, TGridPen {QColor(150, 150, 150), 1});
    // The consensus faint under the shape: its dots half way to the background.
    TOptions faint = options;
    const QColor point = ColorFromSetting(options.PointColor);
    // Each channel mixes one part of the point colour with two parts of the background: black on
    // white gives 170.
    const QColor soft((point.red() + 2 * background.red()) / 3, (point.green() + 2 * background.green()) / 3,
        (point.blue() + 2 * background.blue()) / 3);
    // The colour is packed back into the settings' encoding, red in the lowest byte, so
    // ColorFromSetting reads the same colour.
    faint.PointColor = soft.red() | (soft.green() << 8) | (soft.blue() << 16);
    // The faint consensus has no labels and is always filled, whatever the option set says.
    faint.LabelPoints = false;
    faint.PointFill = true;
    DrawConfiguration(p, faint, *preview.Consensus, map, false);
    // The shape is drawn after the consensus, so it lies on top; neither draws its curves.
    DrawConfiguration(p, options, *preview.Shape, map, false);
    if (captionHeight > 0) {
        p.setFont(plotFont(13, true));
        p.setPen(kTextColor);
        p.drawText(QRect(left.left() + 8, 2, left.width() - 16, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
            preview.Caption);
    }

    // The average warped to it, scaled to fit.
    p.setPen(kFrame);
    p.drawLine(right.topLeft(), right.bottomLeft());
    // Without a morph, the message fills the right half, wrapped and centred.
    if (preview.Morph.isNull()) {
        p.setFont(plotFont(12));
        p.setPen(kTextColor);
        p.drawText(right.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, preview.Message);
        return canvas;
    }
    const QSizeF image = preview.Morph.size();
    // The image fits with 6 pixels on each side and may be enlarged. The floor on fit keeps the
    // size positive when the right half is narrower than 12 pixels.
    const double fit = std::min((right.width() - 12.0) / image.width(), (right.height() - 12.0) / image.height());
    const QSizeF shown = image * std::max(fit, 1e-6);
    // The target is centred in the right half on both axes.
    const QRectF target(right.left() + (right.width() - shown.width()) / 2, (right.height() - shown.height()) / 2,
        shown.width(), shown.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(target, preview.Morph);
    return canvas;
}

} // namespace vek
