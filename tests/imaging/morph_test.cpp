// The average image morphed along a component of shape variation: the image
// at 0 standard deviations is the average, byte for byte; other shapes match
// the straightforward spline evaluation whatever the threads; the reduced
// preview; the animated GIF (frames, palette, errors, stops); the averages
// of groups.

#include "imagingtestutil.h"

#include "fileio/vekreader.h"
#include "imaging/average.h"
#include "imaging/morph.h"
#include "imaging/pictures.h"
#include "imaging/unwarp.h"
#include "model/progress.h"
#include "numerics/procrustes.h"
#include "numerics/shapevariation.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace {

using namespace vek;
using vektest::Coefficients;
using vektest::ErrorText;
using vektest::FirstDifference;
using vektest::RandomImage;

// A study about the landmarks `base` (pixels of the average's frame): noise
// on every landmark and landmark 3 moved along x, superimposed, analysed,
// and the consensus placed at the specimens' mean centroid and size, as the
// consensus workflow places it.
struct TMorphStudy {
    std::unique_ptr<TSpecimen> consensusPx;
    TShapeVariation pca;
};

TMorphStudy MakeStudy(const std::vector<Tcoords>& base, unsigned seed, int n = 12)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 3);
    TdataList data;
    double cx = 0, cy = 0, size = 0;
    for (int i = 0; i < n; ++i) {
        std::vector<Tcoords> p = base;
        for (auto& q : p) {
            q[0] += noise(rng);
            q[1] += noise(rng);
        }
        p[2][0] += 30.0 * (2.0 * i / (n - 1) - 1);
        auto s = TSpecimen::fromPoints(p);
        s->Centroids();
        cx += s->Centroid()[0] / n;
        cy += s->Centroid()[1] / n;
        size += s->csize() / n;
        data.Add(std::move(s));
    }
    TMorphStudy study;
    std::unique_ptr<TSpecimen> ref;
    std::unique_ptr<TdataList> aligned;
    TBounds bounds;
    TQuietProgress quiet;
    EXPECT_TRUE(ComputeGPA(AddProc(), quiet, ref, data, aligned, bounds));
    study.pca = ComputeShapeVariation(*aligned, *ref);
    ref->CopyTo(study.consensusPx);
    study.consensusPx->setOrigCentroid({cx, cy, 0});
    study.consensusPx->setOrigCsize(size);
    study.consensusPx->RestoreOrigScale();
    return study;
}

const std::vector<Tcoords> FishLandmarks {
    {40, 120}, {90, 170}, {160, 180}, {230, 150}, {280, 120}, {230, 70}, {160, 50}, {90, 65}, {120, 125}, {200, 115}};

std::unique_ptr<TSpecimen> ShapeAt(const TMorphStudy& s, int component, double sds)
{
    return ShapeInConsensusFrame(s.pca, *s.consensusPx, *ShapeAlongComponent(s.pca, component, sds));
}

// Blocks of a dozen colours: an image whose colours a GIF keeps exactly.
QImage FewColours(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int k = (x / 9 + 2 * (y / 7)) % 12;
            image.setPixelColor(x, y, QColor(20 * k, 255 - 17 * k, (80 + 37 * k) % 256));
        }
    return image;
}

// Smooth shading with noise: thousands of colours, as a photograph has.
QImage Photo(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / width, fy = double(y) / height;
            const int v[3] = {int(40 + 180 * fx * fy), int(200 - 120 * fx + 30 * std::sin(9 * fy)),
                int(60 + 150 * (1 - fy) * (0.5 + 0.5 * std::cos(7 * fx)))};
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<uchar>(std::clamp(v[c] + noise(rng), 1, 255));
        }
    }
    return image;
}

std::vector<QImage> ReadFrames(const QString& path)
{
    QImageReader reader(path);
    std::vector<QImage> frames;
    QImage frame;
    while (reader.read(&frame))
        frames.push_back(frame.convertToFormat(QImage::Format_RGB888));
    return frames;
}

// The mean absolute difference per byte after a 5 x 5 box blur of both: how
// far a dithered image lies from the original as the eye averages it.
double BlurredDifference(const QImage& a, const QImage& b)
{
    const int w = a.width(), h = a.height();
    double total = 0;
    long count = 0;
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x)
            for (int c = 0; c < 3; ++c) {
                int sa = 0, sb = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        sa += a.constScanLine(y + dy)[3 * (x + dx) + c];
                        sb += b.constScanLine(y + dy)[3 * (x + dx) + c];
                    }
                total += std::abs(sa - sb) / 25.0;
                ++count;
            }
    return total / count;
}

} // namespace

// At 0 standard deviations the shape is the consensus, bit for bit, and the
// image is the average; and the spline of a configuration onto itself,
// worked out, changes no pixel either (for the example study's consensus
// too), so the short cut gives what the warp would.
TEST(MorphImage, AtZeroStandardDeviationsIsTheAverage)
{
    const TMorphStudy study = MakeStudy(FishLandmarks, 3);
    const QImage average = RandomImage(320, 240, 5);
    for (int j = 1; j <= study.pca.Components(); ++j)
        EXPECT_EQ(FirstDifference(MorphImage(average, *study.consensusPx, *ShapeAt(study, j, 0.0)), average), "");

    std::unique_ptr<TdataList> read;
    int nLM = 0, nSpec = 0;
    TReadMeans means;
    ReadDataFile(std::string(VEKORA_SOURCE) + "/tests/golden/consensus/consensus.vek", read, nLM, nSpec, means, {});
    const QImage photo = RandomImage(800, 600, 9);
    for (const TSpecimen* c : {study.consensusPx.get(), &(*read)[0]}) {
        const QImage& image = c == study.consensusPx.get() ? average : photo;
        const Txy W = Coefficients(*c, *c);
        EXPECT_EQ(FirstDifference(UnwarpImage(*c, W, image, {image.width(), image.height()}), image), "");
    }
}

// Away from the consensus the morph is the straightforward evaluation of the
// spline from the shape onto the consensus, whatever the threads.
TEST(MorphImage, IsTheSplineFromTheShapeOntoTheConsensus)
{
    const TMorphStudy study = MakeStudy(FishLandmarks, 4);
    const QImage average = RandomImage(320, 240, 6);
    for (double sds : {-2.0, 1.5}) {
        SCOPED_TRACE(sds);
        const auto shape = ShapeAt(study, 1, sds);
        const QImage reference
            = UnwarpImageReference(*shape, Coefficients(*shape, *study.consensusPx), average, {320, 240});
        for (unsigned threads : {1u, 2u, 5u}) {
            TUnwarpControl control;
            control.threads = threads;
            EXPECT_EQ(FirstDifference(MorphImage(average, *study.consensusPx, *shape, control), reference), "")
                << threads << " threads";
        }
        EXPECT_NE(FirstDifference(reference, average), "");
    }
    const auto three = vektest::Specimen({{1, 1}, {5, 1}, {3, 4}});
    EXPECT_EQ(ErrorText([&] { MorphImage(average, *study.consensusPx, *three); }),
        "The shape has 3 landmarks; the consensus has 10.");
}

// The preview reduces the average once to fit 400 pixels and warps that with
// the landmarks scaled alike; at the consensus it is the reduced average.
TEST(MorphPreview, WarpsTheReducedAverage)
{
    const TMorphStudy study = MakeStudy(FishLandmarks, 5);
    const QImage average = Photo(800, 600, 2);
    const TMorphPreview preview(average, *study.consensusPx);
    ASSERT_EQ(preview.size(), QSize(400, 300));
    EXPECT_EQ(FirstDifference(preview.frame(*ShapeAt(study, 2, 0.0)), preview.reduced()), "");

    const auto shape = ShapeAt(study, 1, 2.0);
    std::vector<Tcoords> from, to;
    for (unsigned i = 1; i <= shape->nLM(); ++i) {
        Tcoords a, b;
        preview.reduce(study.consensusPx->GetXY(i).data(), a.data());
        preview.reduce(shape->GetXY(i).data(), b.data());
        from.push_back(a);
        to.push_back(b);
    }
    EXPECT_DOUBLE_EQ(to[0][0], (shape->GetXY(1)[0] + 0.5) / 2 - 0.5);
    const auto f = vektest::Specimen(from), t = vektest::Specimen(to);
    const QImage reference = UnwarpImageReference(*t, Coefficients(*t, *f), preview.reduced(), {400, 300});
    EXPECT_EQ(FirstDifference(preview.frame(*shape), reference), "");
    EXPECT_EQ(FirstDifference(preview.frame(*shape, 3), reference), "");

    const TMorphPreview small(RandomImage(120, 90, 1), *study.consensusPx);
    EXPECT_EQ(small.size(), QSize(120, 90)); // never enlarged
}

// An average of few colours keeps them exactly: every frame is the morph
// itself, the middle one the average; the file loops and holds the frames.
TEST(MorphGif, FramesFromMinusToPlusWithTheAverageInTheMiddle)
{
    const TMorphStudy study = MakeStudy(FishLandmarks, 8);
    const QImage average = FewColours(320, 240);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("pc1-morph.gif")).toStdString();
    TMorphGif options;
    options.Frames = 5;
    options.Sds = 2;
    SaveMorphGif(path, average, *study.consensusPx, study.pca, 1, options);

    const std::vector<QImage> frames = ReadFrames(QString::fromStdString(path));
    ASSERT_EQ(frames.size(), 5u);
    const double at[] = {-2, -1, 0, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(
            FirstDifference(frames[size_t(i)], MorphImage(average, *study.consensusPx, *ShapeAt(study, 1, at[i]))), "")
            << "frame " << i;
    EXPECT_EQ(FirstDifference(frames[2], average), "");
    QImageReader reader(QString::fromStdString(path));
    reader.read();
    EXPECT_EQ(reader.loopCount(), -1); // forever
    EXPECT_EQ(reader.nextImageDelay(), 100);
}

// A photograph goes through the palette and the dither: close to the
// original once blurred, and the same bytes whatever the threads.
TEST(MorphGif, PhotographsAreDitheredTheSameWhateverTheThreads)
{
    const TMorphStudy study = MakeStudy(FishLandmarks, 9);
    const QImage average = Photo(320, 240, 4);
    QTemporaryDir dir;
    std::string bytes[2];
    for (unsigned threads : {1u, 3u}) {
        const std::string path = dir.filePath(QStringLiteral("m%1.gif").arg(threads)).toStdString();
        TUnwarpControl control;
        control.threads = threads;
        SaveMorphGif(path, average, *study.consensusPx, study.pca, 2, TMorphGif {3, 1.5, 10}, control);
        std::ifstream in(path, std::ios::binary);
        bytes[threads == 1 ? 0 : 1].assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    const std::vector<QImage> frames = ReadFrames(dir.filePath(QStringLiteral("m1.gif")));
    ASSERT_EQ(frames.size(), 3u);
    const double close = BlurredDifference(frames[1], average);
    EXPECT_LT(close, 1.5) << "mean difference per byte after a blur";
    const double far = BlurredDifference(frames[0], average);
    EXPECT_GT(far, 2 * close) << "the first frame is another shape";
}

// Refused before the file is touched; a stop leaves the old file as it was.
TEST(MorphGif, RefusalsAndStopsLeaveNoFile)
{
    const TMorphStudy study = MakeStudy(FishLandmarks, 10);
    const QImage average = FewColours(64, 48);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("pc1-morph.gif")).toStdString();
    EXPECT_EQ(ErrorText([&] {
        SaveMorphGif(path, average, *study.consensusPx, study.pca, 1, TMorphGif {20, 2, 10});
    }),
        "The animation needs an odd number of frames, 3 at least, so that the middle one shows the consensus; 20 "
        "were asked for.");
    EXPECT_FALSE(std::filesystem::exists(path));
    std::ofstream(path) << "old";
    std::atomic<bool> stop {true};
    TUnwarpControl control;
    control.stop = &stop;
    EXPECT_THROW(SaveMorphGif(path, average, *study.consensusPx, study.pca, 1, {}, control), EvekStopped);
    int calls = 0;
    control.stop = nullptr;
    EXPECT_EQ(ErrorText([&] {
        SaveAnimatedGif(
            path, average, 3, [&](int) { return ++calls == 2 ? RandomImage(10, 10, 1) : average; }, 10);
    }),
        "Cannot write " + path + ": the frames of an animation differ in size: 64 x 48 and 10 x 10");
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// The averages of groups, gathered in any order of delivery, are those of
// the stored images of their members.
TEST(GroupImages, AveragesOfTheMembersWhateverTheOrder)
{
    TPicturesList pictures(0);
    std::vector<int> groupOf;
    for (int i = 0; i < 7; ++i) {
        pictures.Add(i == 4 ? QImage() : RandomImage(40, 30, 100 + i));
        groupOf.push_back(i % 3 == 0 ? 0 : 1);
    }
    TGroupImageSums forward(groupOf, 2), backward(groupOf, 2);
    for (int i = 0; i < 7; ++i) {
        if (pictures.HasImage(i))
            forward.add(i, pictures.get(i));
        if (pictures.HasImage(6 - i))
            backward.add(6 - i, pictures.get(6 - i));
    }
    for (int g = 0; g < 2; ++g) {
        std::vector<int> members;
        for (int i = 0; i < 7; ++i)
            if (groupOf[size_t(i)] == g)
                members.push_back(i);
        const auto expected = AverageImagesOf(pictures, members);
        ASSERT_TRUE(expected);
        EXPECT_EQ(FirstDifference(*forward.average(g), *expected), "");
        EXPECT_EQ(FirstDifference(*backward.average(g), *expected), "");
    }
    EXPECT_EQ(forward.count(1), 3); // 1, 2, 5; entry 4 holds no image
    // one member by hand: 0, 3, 6
    const QImage a = pictures.get(0), b = pictures.get(3), c = pictures.get(6);
    EXPECT_EQ(forward.average(0)->constScanLine(7)[11],
        (a.constScanLine(7)[11] + b.constScanLine(7)[11] + c.constScanLine(7)[11]) / 3);
    EXPECT_EQ(AverageImagesOf(pictures, {4}), nullptr);
}
