// Writes the example study of the repository: examples/study.vek (twelve
// specimens of a fish-like shape, 16 landmarks and one curve each),
// examples/fish01.jpg ... fish12.jpg (their 800 x 600 photographs) and
// examples/targets.vek (three target shapes of the same landmarks).
//
// Each photograph is one drawn template fish deformed by the thin-plate
// spline that carries the mean shape onto the specimen's landmarks, so a
// correct superimposition and unwarping bring every photograph back onto the
// template and the average image comes out sharp; a wrong one blurs it.
//
// Run from the repository's top folder after a build:
//     build/tools/make_example examples
// The output is deterministic (fixed seed); commit it with the generator.

#include "imaging/imagefiles.h"
#include "model/exception.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/tps.h"

#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The mean shape, in pixels with the origin at the lower left: snout (1),
// back (2-5), tail (6-10), belly (11-14), eye (15), pectoral fin base (16).
const std::vector<vek::Tcoords> kMean = {
    {150, 300},
    {230, 380},
    {330, 420},
    {450, 430},
    {560, 400},
    {640, 350},
    {700, 390},
    {690, 300},
    {700, 210},
    {640, 250},
    {560, 200},
    {450, 170},
    {330, 180},
    {230, 220},
    {260, 320},
    {420, 300},
};
// The curve: round the gill cover.
const std::vector<vek::Tcoords> kCurve
    = {{290, 380}, {305, 350}, {312, 320}, {312, 290}, {305, 260}, {292, 232}, {280, 215}, {270, 205}};

QPointF px(const vek::Tcoords& p) { return {p[0], kHeight - 1 - p[1]}; }

// The template photograph: the fish of the mean shape on a patterned ground.
QImage drawTemplate()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // ground: soft checks, so that a misplaced photograph blurs everywhere
    for (int y = 0; y < kHeight; y += 40)
        for (int x = 0; x < kWidth; x += 40)
            p.fillRect(x, y, 40, 40, ((x + y) / 40) % 2 ? QColor(196, 214, 226) : QColor(178, 200, 216));
    QPainterPath body;
    body.moveTo(px(kMean[0]));
    for (int i = 1; i <= 13; ++i)
        body.lineTo(px(kMean[static_cast<size_t>(i)]));
    body.closeSubpath();
    QLinearGradient g(px({420, 430}), px({420, 170}));
    g.setColorAt(0, QColor(70, 90, 40));
    g.setColorAt(0.5, QColor(190, 160, 60));
    g.setColorAt(1, QColor(235, 225, 190));
    p.setPen(QPen(QColor(40, 40, 20), 3));
    p.setBrush(g);
    p.drawPath(body);
    // stripes across the body
    p.save();
    p.setClipPath(body);
    p.setPen(QPen(QColor(60, 50, 30), 7));
    for (int x = 300; x <= 620; x += 45)
        p.drawLine(px({double(x), 460}), px({double(x) + 30, 140}));
    p.restore();
    // gill cover, eye and fin
    QPainterPath gill;
    gill.moveTo(px(kCurve[0]));
    for (size_t i = 1; i < kCurve.size(); ++i)
        gill.lineTo(px(kCurve[i]));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(120, 30, 20), 4));
    p.drawPath(gill);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(px(kMean[14]), 18, 18);
    p.setBrush(Qt::black);
    p.drawEllipse(px(kMean[14]), 8, 8);
    p.setBrush(QColor(200, 90, 40));
    QPolygonF fin;
    fin << px(kMean[15]) << px({360, 250}) << px({380, 225}) << px({440, 285});
    p.drawPolygon(fin);
    p.end();
    return img;
}

std::unique_ptr<vek::TSpecimen> configuration(const std::vector<vek::Tcoords>& pts)
{
    auto s = vek::TSpecimen::fromPoints(pts);
    s->Centroids();
    s->MinMax();
    return s;
}

// The photograph of a specimen: for every pixel the spline from the
// specimen's landmarks onto the mean shape tells where it lies on the
// template (bilinear sampling there).
QImage photograph(const QImage& tmpl, const std::vector<vek::Tcoords>& landmarks)
{
    auto source = configuration(landmarks);
    auto target = configuration(kMean);
    std::unique_ptr<vek::Tmatrix> L;
    std::unique_ptr<vek::TiVect> index;
    vek::ComputeLMatrix(*source, L, index);
    vek::Txy W(static_cast<int>(landmarks.size()) + 3);
    vek::SplineCoefficients(*target, *L, *index, W);
    QImage out(kWidth, kHeight, QImage::Format_RGB888);
    for (int row = 0; row < kHeight; ++row) {
        uchar* line = out.scanLine(row);
        for (int x = 0; x < kWidth; ++x) {
            vek::Tcoords m {0, 0};
            vek::EvaluateSpline(*source, &W, {double(x), double(kHeight - 1 - row)}, m);
            const double tx = std::clamp(m[0], 0.0, kWidth - 1.001);
            const double ty = std::clamp(kHeight - 1 - m[1], 0.0, kHeight - 1.001);
            const int x0 = static_cast<int>(tx), y0 = static_cast<int>(ty);
            const double fx = tx - x0, fy = ty - y0;
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int xx, int yy) { return double(tmpl.constScanLine(yy)[3 * xx + c]); };
                const double v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0))
                    + fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
                line[3 * x + c] = static_cast<uchar>(std::lround(v));
            }
        }
    }
    return out;
}

// A similarity transform of the points about the middle of the shape, with
// noise: each specimen's own size, position, tilt and a little shape change.
std::vector<vek::Tcoords> transform(const std::vector<vek::Tcoords>& pts, double angle, double scale, double dx,
    double dy, std::mt19937& rng, double noise)
{
    std::normal_distribution<double> n(0.0, noise);
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<vek::Tcoords> out;
    for (const auto& p : pts) {
        const double x0 = (p[0] - 420) * scale, y0 = (p[1] - 300) * scale;
        out.push_back({420 + dx + c * x0 - s * y0 + n(rng), 300 + dy + s * x0 + c * y0 + n(rng)});
    }
    return out;
}

std::string fixed2(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: make_example OUTPUT-FOLDER\n";
        return 2;
    }
    const std::string dir = argv[1];
    try {
        const QImage tmpl = drawTemplate();
        std::mt19937 rng(20211);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::ofstream vek(dir + "/study.vek", std::ios::binary);
        for (int k = 1; k <= 12; ++k) {
            const double angle = -0.15 + 0.3 * u(rng);
            const double scale = 0.85 + 0.25 * u(rng);
            const double dx = -30 + 60 * u(rng), dy = -25 + 50 * u(rng);
            auto lms = transform(kMean, angle, scale, dx, dy, rng, 4.0);
            auto curve = transform(kCurve, angle, scale, dx, dy, rng, 1.0);
            char name[32];
            std::snprintf(name, sizeof name, "fish%02d.jpg", k);
            vek::SaveImage(photograph(tmpl, lms), dir + "/" + name);
            vek << "LM=" << lms.size() << '\n';
            for (const auto& p : lms)
                vek << fixed2(p[0]) << ' ' << fixed2(p[1]) << '\n';
            vek << "CURVES=1\nPOINTS=" << curve.size() << '\n';
            for (const auto& p : curve)
                vek << fixed2(p[0]) << ' ' << fixed2(p[1]) << '\n';
            char id[16];
            std::snprintf(id, sizeof id, "F%02d", k);
            vek << "IMAGE=" << name << "\nID=" << id << "\nSCALE=0.05\n";
        }
        // Three targets: a deep, a slender and a long-tailed fish.
        struct Shape {
            const char* name;
            double sx, sy, tail;
        };
        std::ofstream targets(dir + "/targets.vek", std::ios::binary);
        for (const Shape& s : {Shape {"deep", 1.0, 1.35, 1.0}, Shape {"slender", 1.05, 0.75, 1.0},
                 Shape {"long-tailed", 1.0, 1.0, 1.45}}) {
            targets << "LM=" << kMean.size() << '\n';
            for (size_t i = 0; i < kMean.size(); ++i) {
                double dx = (kMean[i][0] - 420) * s.sx;
                const double dy = (kMean[i][1] - 300) * s.sy;
                if (i >= 5 && i <= 9) // the tail moves out along x
                    dx = (640 - 420.0) * s.sx + (kMean[i][0] - 640) * s.tail;
                targets << fixed2(420 + dx) << ' ' << fixed2(300 + dy) << '\n';
            }
            targets << "ID=" << s.name << '\n';
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
