// Speed of the numerical core: superimposition of a large data set, the
// thin-plate spline matrix and the per-pixel spline evaluation.

#include "model/progress.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/procrustes.h"
#include "numerics/tps.h"

#include "common/studygen.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace vek;
using vektest::DataSet;
using vektest::ScatteredStudy;

void BM_ComputeGPA(benchmark::State& state)
{
    const auto shapes = ScatteredStudy(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1);
    int passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TdataList data = DataSet(shapes);
        std::unique_ptr<TSpecimen> ref;
        std::unique_ptr<TdataList> aligned;
        TBounds bounds;
        passes = 0;
        state.ResumeTiming();
        TQuietProgress quiet;
        ComputeGPA([&](const std::string& line) { passes += line.size() > 5 && line[4] != 'r' && line[4] != ' '; }, '.',
            quiet, ref, data, aligned, bounds);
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
    const auto shapes = ScatteredStudy(1, static_cast<int>(state.range(0)), 2);
    auto source = TSpecimen::fromPoints(shapes[0]);
    for (auto _ : state) {
        std::unique_ptr<Tmatrix> L;
        std::unique_ptr<TiVect> index;
        ComputeLMatrix(*source, L, index);
        benchmark::DoNotOptimize(L.get());
    }
}
// The set-up factors a full system of landmarks + 3 unknowns: its time grows
// with the cube of the landmarks, its memory with the square.
BENCHMARK(BM_ComputeLMatrix)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// One output image of 256 x 256 pixels per iteration.
void BM_EvaluateSpline(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto shapes = ScatteredStudy(2, n, 3);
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
// Each output pixel costs a term per landmark.
BENCHMARK(BM_EvaluateSpline)->Arg(20)->Arg(60)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
