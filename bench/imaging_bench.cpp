// Speed of the image pipeline: one large photograph unwarped by the
// vectorised, threaded evaluation and by the step-by-step one, and whole runs
// of 100 specimens (decode, unwarp, average, write PNG), with the process's
// peak memory. bench/image_job.sh times the same job through vekora-cli,
// with the peak memory of each run.
// A build without the Qt layers compiles this file to nothing.

#if __has_include(<QImage>)

#include "imaging/average.h"
#include "imaging/imagefiles.h"
#include "imaging/pictures.h"
#include "imaging/unwarp.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/tps.h"

#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace vek;

// A photograph-like image: smooth shading with a little noise.
QImage Photo(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-8, 8);
    QImage image(width, height, QImage::Format_RGB888);
    for (int r = 0; r < height; ++r) {
        uchar* row = image.scanLine(r);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<uchar>(std::clamp(
                    ((x * (c + 1) + r * (3 - c)) / 7 + static_cast<int>(seed) * 13) % 256 + noise(rng), 0, 255));
    }
    return image;
}

// A reference of nLM landmarks inside width x height, and a specimen bent
// from it by up to bend pixels.
struct TStudyShape {
    std::unique_ptr<TSpecimen> ref;
    std::vector<std::unique_ptr<TSpecimen>> specimens;
};

TStudyShape Shapes(int nLM, int count, int width, int height, double bend, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ux(0.1 * width, 0.9 * width), uy(0.1 * height, 0.9 * height),
        ub(-bend, bend);
    std::vector<Tcoords> ref;
    for (int j = 0; j < nLM; ++j)
        ref.push_back({ux(rng), uy(rng)});
    TStudyShape s {TSpecimen::fromPoints(ref), {}};
    for (int i = 0; i < count; ++i) {
        std::vector<Tcoords> p;
        for (const Tcoords& q : ref)
            p.push_back({q[0] + ub(rng), q[1] + ub(rng)});
        s.specimens.push_back(TSpecimen::fromPoints(p));
    }
    return s;
}

Txy Coefficients(const TSpecimen& ref, const TSpecimen& target)
{
    std::unique_ptr<Tmatrix> L;
    std::unique_ptr<TiVect> index;
    ComputeLMatrix(ref, L, index);
    Txy W(static_cast<int>(ref.nLM()) + 3);
    SplineCoefficients(target, *L, *index, W);
    return W;
}

std::map<int, double>& StraightforwardSeconds()
{
    static std::map<int, double> seconds;
    return seconds;
}

void BM_Unwarp2048Straightforward(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto shapes = Shapes(n, 1, 2048, 1536, 20, 1);
    const Txy W = Coefficients(*shapes.ref, *shapes.specimens[0]);
    const QImage src = Photo(2048, 1536, 1);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QImage out = UnwarpImageReference(*shapes.ref, W, src, {2048, 1536});
        StraightforwardSeconds()[n] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_Unwarp2048Straightforward)->Arg(20)->Arg(60)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Unwarp2048Fast(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto shapes = Shapes(n, 1, 2048, 1536, 20, 1);
    const Txy W = Coefficients(*shapes.ref, *shapes.specimens[0]);
    const QImage src = Photo(2048, 1536, 1);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TUnwarpControl control;
        control.threads = static_cast<unsigned>(state.range(1));
        QImage out = UnwarpImage(*shapes.ref, W, src, {2048, 1536}, control);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(out.constBits());
    }
    if (const auto it = StraightforwardSeconds().find(n); it != StraightforwardSeconds().end())
        state.counters["speedup"] = it->second / (total / static_cast<double>(state.iterations()));
}
// Second argument: threads, 0 for all cores.
BENCHMARK(BM_Unwarp2048Fast)
    ->Args({20, 0})
    ->Args({60, 0})
    ->Args({20, 1})
    ->Args({60, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Photographs written once as JPEG files; `distinct` files serve `count`
// specimens in turn.
struct TStudyFiles {
    QTemporaryDir dir;
    std::vector<std::string> paths;

    TStudyFiles(int count, int distinct, int width, int height)
    {
        for (int i = 0; i < distinct; ++i) {
            const std::string path = (dir.path() + QStringLiteral("/s%1.jpg").arg(i)).toStdString();
            QImageWriter writer(QString::fromStdString(path), "jpeg");
            writer.setQuality(85);
            writer.write(Photo(width, height, static_cast<unsigned>(i)));
            paths.push_back(path);
        }
        while (static_cast<int>(paths.size()) < count)
            paths.push_back(paths[paths.size() % static_cast<size_t>(distinct)]);
    }
};

// The job as vekora-cli runs it, in one process: every photograph decoded,
// unwarped, added to the average and written as a PNG file as it is made,
// over all cores; then the average.
void WholeRun(benchmark::State& state, int width, int height, int distinctFiles)
{
    const int count = 100;
    SetImageLimits();
    static std::map<int, std::unique_ptr<TStudyFiles>> files;
    auto& study = files[width];
    if (!study)
        study = std::make_unique<TStudyFiles>(count, distinctFiles, width, height);
    const auto shapes = Shapes(20, count, width, height, 20, 2);
    std::vector<TUnwarpJob> jobs;
    for (int i = 0; i < count; ++i)
        jobs.push_back({shapes.specimens[static_cast<size_t>(i)].get(), study->paths[static_cast<size_t>(i)]});
    QTemporaryDir out;
    for (auto _ : state) {
        std::unique_ptr<Tmatrix> L;
        std::unique_ptr<TiVect> index;
        ComputeLMatrix(*shapes.ref, L, index);
        TImageSum sum;
        TUnwarpRun run;
        run.frame = UnwarpFrame(width, height, 0, 0);
        run.sum = &sum;
        run.deliver = [&](int i, const QImage& image) {
            SaveImage(image, (out.path() + QStringLiteral("/unw%1.png").arg(i)).toStdString());
        };
        UnwarpSpecimens(*shapes.ref, *L, *index, jobs, run);
        auto average = sum.average(sum.count());
        SaveImage(*average, (out.path() + QStringLiteral("/average.png")).toStdString());
        benchmark::DoNotOptimize(average.get());
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_WholeRun100x800x600(benchmark::State& state) { WholeRun(state, 800, 600, 100); }
BENCHMARK(BM_WholeRun100x800x600)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeRun100x2048x1536(benchmark::State& state) { WholeRun(state, 2048, 1536, 10); }
BENCHMARK(BM_WholeRun100x2048x1536)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

#endif
