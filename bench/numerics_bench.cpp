// Speed of the numerical core: superimposition of a large data set, the
// thin-plate spline matrix and the per-pixel spline evaluation.

#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/computehooks.h"
#include "numerics/matrix.h"
#include "numerics/procrustes.h"
#include "numerics/tps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace vek;

// Specimens scattered around one shape, each in its own position, size and
// orientation, as photographs give them.
std::vector<std::vector<Tcoords>> ScatteredShapes(int count, int nLM, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<Tcoords> mean;
    for (int i = 0; i < nLM; ++i)
        mean.push_back({unit(rng), unit(rng)});
    std::vector<std::vector<Tcoords>> shapes;
    for (int k = 0; k < count; ++k) {
        const double angle = 3.14159 * unit(rng);
        const double scale = 200 + 100 * unit(rng);
        const double tx = 1000 + 500 * unit(rng), ty = 800 + 400 * unit(rng);
        std::vector<Tcoords> p;
        for (const auto& m : mean) {
            const double x = m[0] + 0.03 * unit(rng), y = m[1] + 0.03 * unit(rng);
            p.push_back({tx + scale * (std::cos(angle) * x - std::sin(angle) * y),
                ty + scale * (std::sin(angle) * x + std::cos(angle) * y)});
        }
        shapes.push_back(std::move(p));
    }
    return shapes;
}

TdataList DataSet(const std::vector<std::vector<Tcoords>>& shapes)
{
    TdataList data;
    for (const auto& p : shapes) {
        auto s = TSpecimen::fromPoints(p);
        s->Centroids();
        s->MinMax();
        data.Add(std::move(s));
    }
    return data;
}

void BM_ComputeGPA(benchmark::State& state)
{
    const auto shapes = ScatteredShapes(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1);
    int passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TdataList data = DataSet(shapes);
        std::unique_ptr<TSpecimen> ref;
        std::unique_ptr<TdataList> aligned;
        TBounds bounds;
        passes = 0;
        state.ResumeTiming();
        ComputeGPA([&](const std::string& line) { passes += line.size() > 5 && line[4] != 'r' && line[4] != ' '; },
            TComputeHooks {}, ref, data, aligned, bounds);
        benchmark::DoNotOptimize(aligned.get());
        state.PauseTiming();
        data.Clear();
        aligned.reset();
        state.ResumeTiming();
    }
    state.counters["passes"] = passes;
}
BENCHMARK(BM_ComputeGPA)->Args({10000, 20})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComputeLMatrix(benchmark::State& state)
{
    const auto shapes = ScatteredShapes(1, static_cast<int>(state.range(0)), 2);
    auto source = TSpecimen::fromPoints(shapes[0]);
    for (auto _ : state) {
        std::unique_ptr<Tmatrix> L;
        std::unique_ptr<TiVect> index;
        ComputeLMatrix(*source, L, index);
        benchmark::DoNotOptimize(L.get());
    }
}
BENCHMARK(BM_ComputeLMatrix)->Arg(200)->Unit(benchmark::kMillisecond);

// One output image of 256 x 256 pixels per iteration.
void BM_EvaluateSpline(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto shapes = ScatteredShapes(2, n, 3);
    auto source = TSpecimen::fromPoints(shapes[0]);
    auto target = TSpecimen::fromPoints(shapes[1]);
    std::unique_ptr<Tmatrix> L;
    std::unique_ptr<TiVect> index;
    ComputeLMatrix(*source, L, index);
    Txy W(n + 3);
    SplineCoefficients(*target, *L, *index, W);
    const int side = 256;
    for (auto _ : state) {
        Tcoords out {0, 0};
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                EvaluateSpline(*source, &W, {600.0 + 4 * x, 500.0 + 4 * y}, out);
                benchmark::DoNotOptimize(out);
            }
    }
    state.counters["per_point"] = benchmark::Counter(
        static_cast<double>(side) * side, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluateSpline)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace
