// What the standard deviation and coverage images add to the averaging
// pass: the pass over 40 photographs of 800 x 600 (BMP files, decoded,
// unwarped over all cores, added to the sums) with and without the spread,
// each followed by the images it gives; and the adding alone, per image.
// A build without the Qt layers compiles this file to nothing.

#if __has_include(<QImage>)

#include "imaging/average.h"
#include "imaging/imagefiles.h"
#include "imaging/spread.h"
#include "imaging/unwarp.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/tps.h"

#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace vek;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kCount = 40;

QImage Shaded(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(0, 15);
    QImage image(width, height, QImage::Format_RGB888);
    for (int r = 0; r < height; ++r) {
        uchar* row = image.scanLine(r);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<uchar>(((x * (c + 1) + r * (3 - c)) / 7 + noise(rng)) % 256);
    }
    return image;
}

// The study: a reference of 20 landmarks, specimens bent from it by up to
// 30 pixels (so that the frame's edges are partly uncovered), photographs
// written once.
struct TSpreadStudy {
    QTemporaryDir dir;
    std::unique_ptr<TSpecimen> ref;
    std::vector<std::unique_ptr<TSpecimen>> specimens;
    std::vector<TUnwarpJob> jobs;
    std::unique_ptr<Tmatrix> L;
    std::unique_ptr<TiVect> index;

    TSpreadStudy()
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> ux(0.1 * kWidth, 0.9 * kWidth), uy(0.1 * kHeight, 0.9 * kHeight),
            bend(-30, 30);
        std::vector<Tcoords> points;
        for (int j = 0; j < 20; ++j)
            points.push_back({ux(rng), uy(rng)});
        ref = TSpecimen::fromPoints(points);
        for (int i = 0; i < kCount; ++i) {
            std::vector<Tcoords> p;
            for (const Tcoords& q : points)
                p.push_back({q[0] + bend(rng), q[1] + bend(rng)});
            specimens.push_back(TSpecimen::fromPoints(p));
            const std::string path = (dir.path() + QStringLiteral("/s%1.bmp").arg(i)).toStdString();
            SaveImage(Shaded(kWidth, kHeight, static_cast<unsigned>(i)), path);
            jobs.push_back({specimens.back().get(), path});
        }
        ComputeLMatrix(*ref, L, index);
    }
};

TSpreadStudy& Study()
{
    static TSpreadStudy study;
    return study;
}

// Arg 0: the average alone, as a run without the spread makes it; 1: with
// the spread, then the standard deviation and coverage images too.
void BM_AveragingPass(benchmark::State& state)
{
    TSpreadStudy& study = Study();
    const bool spread = state.range(0) != 0;
    for (auto _ : state) {
        TImageSum sum;
        TImageSpread sums;
        TUnwarpRun run;
        run.frame = {kWidth, kHeight};
        run.sum = &sum;
        run.spread = spread ? &sums : nullptr;
        UnwarpSpecimens(*study.ref, *study.L, *study.index, study.jobs, run);
        auto average = sum.average(sum.count());
        benchmark::DoNotOptimize(average.get());
        if (spread) {
            auto deviation = sums.deviation(sum, false);
            auto coverage = sums.coverage();
            benchmark::DoNotOptimize(deviation.get());
            benchmark::DoNotOptimize(coverage.get());
        }
    }
}
BENCHMARK(BM_AveragingPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Adding one unwarped image: to the sums alone (arg 0), and to the sums and
// the spread with its coverage (arg 1).
void BM_AddOneImage(benchmark::State& state)
{
    const QImage image = Shaded(kWidth, kHeight, 1);
    std::vector<std::uint8_t> coverage(static_cast<size_t>(kWidth) * kHeight, 1);
    for (size_t i = 0; i < coverage.size(); i += 7)
        coverage[i] = 0;
    const bool spread = state.range(0) != 0;
    TImageSum sum;
    TImageSpread sums;
    for (auto _ : state) {
        sum.add(image);
        if (spread)
            sums.add(image, coverage.data());
    }
    benchmark::DoNotOptimize(sum.sums());
}
BENCHMARK(BM_AddOneImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

#endif
