// Speed of the deformation grid of the plot windows: 60 landmarks, a grid of
// 20 x 15 cells sampled 8 times per cell. Making it (factoring the spline,
// solving and evaluating it along every line) happens when the pair of
// configurations changes; a change of magnification only rescales; every
// paint compares the pair and draws the lines.
// A build without the Qt layers compiles this file to nothing.

#if __has_include(<QImage>) && __has_include(<QApplication>)

#include "model/specimen.h"
#include "plot/deformationgrid.h"
#include "plot/render.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace vek;

// 60 landmarks over an 800 x 560 box (20 x 15 cells with the 10 % margin)
// and a destination moved by up to about 20 pixels.
struct TPair {
    std::unique_ptr<TSpecimen> source, destination;
};

TPair Pair()
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> along(0, 1);
    std::normal_distribution<double> jitter(0, 8);
    std::vector<Tcoords> source = {{0, 0}, {800, 0}, {800, 560}, {0, 560}};
    while (source.size() < 60)
        source.push_back({800 * along(rng), 560 * along(rng)});
    std::vector<Tcoords> destination = source;
    for (auto& p : destination) {
        p[0] += jitter(rng);
        p[1] += jitter(rng);
    }
    return {TSpecimen::fromPoints(source), TSpecimen::fromPoints(destination)};
}

void BM_DeformationGridMake(benchmark::State& state)
{
    const TPair pair = Pair();
    TDeformationGrid grid;
    for (auto _ : state) {
        grid.Clear();
        benchmark::DoNotOptimize(grid.Update(*pair.source, *pair.destination));
    }
    if (grid.Columns() != 20 || grid.Rows() != 15)
        state.SkipWithError("the grid is not 20 x 15");
}
BENCHMARK(BM_DeformationGridMake)->Unit(benchmark::kMillisecond);

void BM_DeformationGridMagnification(benchmark::State& state)
{
    const TPair pair = Pair();
    TDeformationGrid grid;
    TGridLayout layout;
    for (auto _ : state) {
        layout.Magnification = layout.Magnification == 1 ? 2 : 1;
        benchmark::DoNotOptimize(grid.Update(*pair.source, *pair.destination, layout));
    }
}
BENCHMARK(BM_DeformationGridMagnification)->Unit(benchmark::kMillisecond);

// One paint of a consensus plot of 1000 x 800 with the grid made already:
// the comparison of the pair and the lines through the plot's scale.
void BM_DeformationGridPaint(benchmark::State& state)
{
    const TPair pair = Pair();
    TDeformationGrid grid;
    grid.Update(*pair.source, *pair.destination);
    TPlotScale scale;
    scale.min_x = -80;
    scale.max_y = 640;
    scale.FactX = scale.FactY = 1000.0 / 960;
    scale.xMargin = scale.yMargin = 10;
    QImage canvas(1000, 800, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid.Update(*pair.source, *pair.destination));
        QPainter painter(&canvas);
        grid.Draw(painter, [&scale](double x, double y) { return DataToCanvas(scale, x, y); }, {});
    }
}
BENCHMARK(BM_DeformationGridPaint)->Unit(benchmark::kMillisecond);

} // namespace

#endif
