// Speed of the morphs along a component of shape variation, on the example
// study's average image (800 x 600) and consensus: a preview frame of the
// reduced average, as a slider asks for it, and the 21-frame animated GIF.
// A build without the Qt layers compiles this file to nothing.

#if __has_include(<QImage>)

#include "fileio/vekreader.h"
#include "imaging/imagefiles.h"
#include "imaging/morph.h"
#include "model/specimen.h"
#include "numerics/shapevariation.h"

#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace vek;

// The example study after "Average", from its golden files: the consensus
// and the aligned specimens in pixels, the average image, the analysis.
struct TExample {
    std::unique_ptr<TdataList> consensus;
    std::unique_ptr<TdataList> aligned;
    QImage average;
    TShapeVariation pca;
};

const TExample& Example()
{
    static const TExample example = [] {
        TExample e;
        int nLM = 0, nSpec = 0;
        TReadMeans means;
        const std::string golden = std::string(VEKORA_SOURCE) + "/tests/golden/consensus/";
        ReadDataFile(golden + "consensus.vek", e.consensus, nLM, nSpec, means, {});
        ReadDataFile(golden + "aligned.vek", e.aligned, nLM, nSpec, means, {});
        e.average = LoadImage24(std::string(VEKORA_SOURCE) + "/docs/example-average.jpg");
        e.pca = ComputeShapeVariation(*e.aligned, (*e.consensus)[0]);
        return e;
    }();
    return example;
}

// One preview frame at a new point of the slider each time: the spline of
// the shape set up, the reduced average (400 x 300) warped, on one thread.
void BM_MorphPreviewFrame(benchmark::State& state)
{
    const TExample& e = Example();
    const TSpecimen& consensus = (*e.consensus)[0];
    const TMorphPreview preview(e.average, consensus);
    int step = 0;
    for (auto _ : state) {
        const double sds = -3 + 0.01 * (step++ % 600);
        const auto shape = ShapeInConsensusFrame(e.pca, consensus, *ShapeAlongComponent(e.pca, 1, sds));
        benchmark::DoNotOptimize(preview.frame(*shape).constBits());
    }
    state.counters["width"] = preview.size().width();
}
BENCHMARK(BM_MorphPreviewFrame)->Unit(benchmark::kMillisecond);

// The animated GIF of 21 frames of 800 x 600 along PC1, written, on all
// cores (0) or one.
void BM_MorphGif(benchmark::State& state)
{
    const TExample& e = Example();
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("pc1-morph.gif")).toStdString();
    TUnwarpControl control;
    control.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state)
        SaveMorphGif(path, e.average, (*e.consensus)[0], e.pca, 1, TMorphGif {}, control);
}
BENCHMARK(BM_MorphGif)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

#endif
