// Speed of the shape variation: the principal components of a superimposed
// study, many specimens of few landmarks and few specimens of many.

#include "model/specimen.h"
#include "model/progress.h"
#include "numerics/procrustes.h"
#include "numerics/shapevariation.h"

#include "common/studygen.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace vek;

// A study after GPA, as the workspace holds it (made once: the
// superimposition is not what is timed here).
struct TSuperimposed {
    std::unique_ptr<TSpecimen> consensus;
    std::unique_ptr<TdataList> aligned;
};

TSuperimposed Superimposed(int nSpec, int nLM)
{
    TdataList data = vektest::DataSet(vektest::ScatteredStudy(nSpec, nLM, 1));
    TSuperimposed s;
    TBounds bounds;
    TQuietProgress quiet;
    ComputeGPA(AddProc(), quiet, s.consensus, data, s.aligned, bounds);
    return s;
}

// Scores and variance of nSpec specimens of nLM landmarks: the tangent
// coordinates, their decomposition, the loadings and the scores.
void BM_ShapeVariation(benchmark::State& state)
{
    const TSuperimposed s = Superimposed(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int components = 0;
    for (auto _ : state) {
        const TShapeVariation pca = ComputeShapeVariation(*s.aligned, *s.consensus);
        components = pca.Components();
        benchmark::DoNotOptimize(pca.Scores.get());
    }
    state.counters["components"] = components;
}
BENCHMARK(BM_ShapeVariation)->Args({10000, 20})->Args({30, 500})->Args({1000, 100})->Unit(benchmark::kMillisecond);

} // namespace
