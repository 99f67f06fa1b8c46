// Speed of the study check: the shape checks of a large study (distances,
// outliers, reflections and every exchange of two landmarks), with the
// workspace's consensus and with the superimposition of a working copy.

#include "model/specimen.h"
#include "numerics/studycheck.h"

#include "common/studygen.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace vek;

// Specimens scattered around one shape, each in its own position, size and
// orientation; every 101st mirrored and every 97th with two landmarks
// exchanged, so that the flags are written too.
TdataList PlantedStudy(int count, int nLM, unsigned seed)
{
    auto shapes = vektest::ScatteredStudy(count, nLM, seed);
    for (int k = 0; k < count; ++k) {
        auto& p = shapes[static_cast<size_t>(k)];
        if (k % 101 == 5)
            p = vektest::MirrorY(p);
        if (k % 97 == 3)
            p = vektest::Swap(p, 3, 4);
    }
    return vektest::DataSet(shapes);
}

// Arguments: specimens, landmarks, 1 with the consensus given, 0 with GPA.
void BM_CheckShapes(benchmark::State& state)
{
    const TdataList data = PlantedStudy(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1);
    std::unique_ptr<TSpecimen> consensus;
    if (state.range(2) == 1) {
        // the cost is the same for any consensus: the first specimen stands for it
        consensus
            = TSpecimen::fromPoints(std::vector<Tcoords>(data[0].xy()->raw(), data[0].xy()->raw() + data[0].nLM()));
    }
    int flagged = 0;
    for (auto _ : state) {
        const TStudyCheck check = CheckShapes(data, consensus.get(), '.');
        flagged = check.FlaggedCount();
        benchmark::DoNotOptimize(check.Rows.data());
    }
    state.counters["flagged"] = flagged;
}
BENCHMARK(BM_CheckShapes)->Args({10000, 20, 1})->Args({10000, 20, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
