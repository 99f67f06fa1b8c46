// Speed of the plots: the consensus plot of a large study with its points
// and vectors, browsing the images of an image window with the landmarks
// shown, and zooming a photograph of 45 megapixels in the image view.
// A build without the Qt layers compiles this file to nothing.

#if __has_include(<QImage>) && __has_include(<QApplication>)

#include "fileio/inifile.h"
#include "imaging/pictures.h"
#include "model/specimen.h"
#include "plot/plots.h"
#include "plot/widgets/imageview.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace vek;

// Fonts and widgets need an application; the benchmarks run headless.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "vekora_bench";
    static char* argv[] = {name, nullptr};
    // Left to the end of the process: destroyed among the other statics
    // it would outlive what it needs.
    static QApplication* app = nullptr;
    if (!app) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
    }
}

TOptionsConsen DefaultConsensusOptions()
{
    TIniFile ini;
    return TOptionsConsen(ini, "PlotConsensusOp", '.');
}

// A reference of 16 landmarks on an ellipse in a 800 x 500 frame and count
// specimens scattered about it by up to 30 pixels.
struct TStudy {
    std::unique_ptr<TSpecimen> ref;
    TdataList aligned;
    TDataWindow bounds;
};

TStudy Study(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> jitter(0, 10);
    std::vector<Tcoords> ref;
    for (int i = 0; i < 16; ++i)
        ref.push_back({400 + 300 * std::cos(i * 0.3927), 250 + 180 * std::sin(i * 0.3927)});
    TStudy s;
    s.ref = TSpecimen::fromPoints(ref);
    s.bounds = {70, 40, 730, 460};
    for (int j = 0; j < count; ++j) {
        std::vector<Tcoords> p = ref;
        for (auto& c : p) {
            c[0] += jitter(rng);
            c[1] += jitter(rng);
        }
        s.aligned.Add(TSpecimen::fromPoints(std::move(p)));
    }
    return s;
}

void BM_ConsensusPlot(benchmark::State& state)
{
    EnsureApplication();
    const TStudy study = Study(static_cast<int>(state.range(0)), 1);
    TConsensusPlot plot;
    plot.RefConfig = study.ref.get();
    plot.RefBounds = study.bounds;
    plot.AlignedData = &study.aligned;
    plot.Points = plot.Vectors = true;
    TOptionsConsen options = DefaultConsensusOptions();
    options.LabelPoints = true;
    for (auto _ : state) {
        QImage image = PaintConsensusPlot(plot, options, QSize(800, 600), QColor(239, 239, 239));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["arrows"] = static_cast<double>(state.range(0)) * 16;
}
BENCHMARK(BM_ConsensusPlot)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// One step of the spinner of the unwarped-image window with "Show
// landmarks": the overlay drawn on a copy of the next image, handed to the
// view, and the view painted. 1,000 specimens of 800 x 600 (sharing the
// pixels of a few images, which a step copies as it would any other), kept
// in a store of 100 MB: most are read back from the spill file as a window
// shows them.
void BM_BrowseUnwarpedImages(benchmark::State& state)
{
    EnsureApplication();
    const TStudy study = Study(1, 2);
    std::vector<QImage> distinct;
    for (int k = 0; k < 4; ++k) {
        QImage image(800, 600, QImage::Format_RGB888);
        image.fill(QColor(40 * k, 90, 200 - 40 * k));
        distinct.push_back(image);
    }
    TPicturesList pictures(std::int64_t {100} << 20);
    for (int i = 0; i < 1000; ++i)
        pictures.Add(distinct[static_cast<size_t>(i) % distinct.size()].copy());
    TIniFile ini;
    TPlotUnWarpOptions options(ini, "PlotUnwarpOp", '.');
    options.LabelPoints = true;
    const TLandmarkSet selected = AllLandmarks();
    TImageView view;
    view.resize(900, 700);
    QImage screen(view.size(), QImage::Format_RGB32);
    int current = 0;
    for (auto _ : state) {
        current = (current + 1) % pictures.Count();
        view.setImage(PaintUnwarpedImage(pictures.get(current), *study.ref, options, 600, selected));
        QPainter painter(&screen);
        view.render(&painter);
    }
}
BENCHMARK(BM_BrowseUnwarpedImages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A photograph of 45 megapixels (8256 x 5504, 24 bits) in a view of
// 1280 x 800: one paint at each zoom, after the first at that zoom made its
// halved copy; and the first paint of a fresh image, fitted, copies
// included.
QImage LargePhoto()
{
    static QImage photo;
    if (photo.isNull()) {
        photo = QImage(8256, 5504, QImage::Format_RGB888);
        for (int y = 0; y < photo.height(); ++y) {
            uchar* row = photo.scanLine(y);
            for (int x = 0; x < photo.width(); ++x) {
                row[3 * x] = static_cast<uchar>(x >> 5);
                row[3 * x + 1] = static_cast<uchar>(y >> 5);
                row[3 * x + 2] = static_cast<uchar>((x ^ y) & 0xff);
            }
        }
    }
    return photo;
}

void BM_ZoomLargeImage(benchmark::State& state)
{
    EnsureApplication();
    TImageView view;
    view.resize(1280, 800);
    view.setImage(LargePhoto());
    const double zoom = state.range(0) / 1000.0;
    view.zoomAbout(zoom, QPointF(640, 400));
    QImage screen(view.size(), QImage::Format_RGB32);
    {
        QPainter painter(&screen);
        view.render(&painter); // makes the halved copy this zoom uses
    }
    for (auto _ : state) {
        // Zoom steps about the cursor, as the wheel does, each one painted.
        view.zoomAbout(zoom * 1.01, QPointF(500, 300));
        view.zoomAbout(zoom, QPointF(500, 300));
        QPainter painter(&screen);
        view.render(&painter);
    }
    state.SetLabel("zoom " + std::to_string(view.zoom()));
}
BENCHMARK(BM_ZoomLargeImage)
    ->Arg(97) // about fitted
    ->Arg(300)
    ->Arg(700)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_ShowLargeImageFitted(benchmark::State& state)
{
    EnsureApplication();
    const QImage photo = LargePhoto();
    TImageView view;
    view.resize(1280, 800);
    QImage screen(view.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        view.setImage(QImage());
        view.setImage(photo);
        QPainter painter(&screen);
        view.render(&painter);
    }
}
BENCHMARK(BM_ShowLargeImageFitted)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(5);

} // namespace

#endif
