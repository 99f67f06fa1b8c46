// Speed of the study check: the shape checks of a large study (distances,
// outliers, reflections and every exchange of two landmarks), with the
// workspace's consensus and with the superimposition of a working copy.

#include "model/specimen.h"
#include "numerics/studycheck.h"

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
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::normal_distribution<double> noise(0, 0.02);
    std::vector<Tcoords> mean;
    for (int i = 0; i < nLM; ++i)
        mean.push_back({unit(rng), unit(rng)});
    TdataList data;
    for (int k = 0; k < count; ++k) {
        const double angle = 3.14159 * unit(rng);
        const double scale = 200 + 100 * unit(rng);
        const double tx = 1000 + 500 * unit(rng), ty = 800 + 400 * unit(rng);
        std::vector<Tcoords> p;
        for (const auto& m : mean) {
            const double x = m[0] + noise(rng), y = (k % 101 == 5 ? -1 : 1) * (m[1] + noise(rng));
            p.push_back({tx + scale * (std::cos(angle) * x - std::sin(angle) * y),
                ty + scale * (std::sin(angle) * x + std::cos(angle) * y)});
        }
        if (k % 97 == 3)
            std::swap(p[2], p[3]);
        auto s = TSpecimen::fromPoints(std::move(p));
        s->Centroids();
        data.Add(std::move(s));
    }
    return data;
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
        const TStudyCheck check = CheckShapes(data, consensus.get());
        flagged = check.FlaggedCount();
        benchmark::DoNotOptimize(check.Rows.data());
    }
    state.counters["flagged"] = flagged;
}
BENCHMARK(BM_CheckShapes)->Args({10000, 20, 1})->Args({10000, 20, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
