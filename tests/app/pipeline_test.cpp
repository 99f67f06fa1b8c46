// The image steps as one pipeline: the same files and pixels as a serial
// run, whatever the threads and the memory budget; a stop in the middle of
// any long step leaves the workspace as it was and no partial file; a run
// that cannot fit in memory is refused before it starts.

#include "apptestutil.h"
#include "imaging/average.h"
#include "imaging/imagefiles.h"
#include "imaging/pictures.h"
#include "imaging/unwarp.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/tps.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

using namespace vek;

namespace {

// The first pixel where two images differ, or "".
std::string FirstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (int r = 0; r < a.height(); ++r)
        if (std::memcmp(a.constScanLine(r), b.constScanLine(r), size_t(3 * a.width())) != 0)
            return "row " + std::to_string(r);
    return "";
}

// Every file of a folder with the hash of its bytes.
std::map<std::string, QByteArray> Files(const std::string& folder)
{
    std::map<std::string, QByteArray> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        QFile f(QString::fromStdString(e.path().string()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        files[e.path().filename().string()] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return files;
}

// A study of `n` photographs of 160 x 120 (PNG, so that the decoded pixels
// are known), specimen `withoutImage` (0-based) naming none; each specimen
// of five landmarks shifted and bent a little.
struct TStudy : TAppFixture {
    void make(int n, int withoutImage = -1, int width = 160, int height = 120)
    {
        std::string vek;
        for (int k = 0; k < n; ++k) {
            const double dx = 3 * (k % 4), dy = k % 3, bend = (k % 5) - 2.0;
            vek += "LM=5\n";
            const double pts[5][2] = {{0.2, 0.2}, {0.8, 0.25}, {0.75, 0.8}, {0.25, 0.75}, {0.5, 0.5}};
            for (int j = 0; j < 5; ++j)
                vek += std::to_string(pts[j][0] * width + dx + (j == 4 ? bend : 0)) + " "
                    + std::to_string(pts[j][1] * height + dy - (j == 2 ? bend : 0)) + "\n";
            if (k != withoutImage) {
                vek += "IMAGE=p" + std::to_string(k) + ".png\n";
                QImage img(width, height, QImage::Format_RGB888);
                for (int y = 0; y < height; ++y) {
                    uchar* row = img.scanLine(y);
                    for (int x = 0; x < width; ++x) {
                        row[3 * x] = uchar((x * 3 + k * 20) % 256);
                        row[3 * x + 1] = uchar((y * 5 + k) % 256);
                        row[3 * x + 2] = uchar((x ^ y) % 256);
                    }
                }
                SaveImage(img, path("p" + std::to_string(k) + ".png"));
            }
        }
        write("study.vek", vek);
    }

    void loadAndGpa()
    {
        openData(path("study.vek"));
        ASSERT_TRUE(ui.errors.empty()) << ui.errors[0];
        ASSERT_EQ(core->GPAActionExecute(), TOutcome::Done);
    }

    // The serial run: each photograph unwarped the straightforward way onto
    // the consensus, one after the other.
    std::vector<QImage> serial() const
    {
        const TWorkspace& ws = core->workspace();
        std::unique_ptr<Tmatrix> L;
        std::unique_ptr<TiVect> index;
        ComputeLMatrix(*ws.RefConfig, L, index);
        const TUnwarpFrame frame
            = UnwarpFrame(ws.AveImageWidth, ws.AveImageHeight, ws.RefBounds.XMax, ws.RefBounds.YMax);
        std::vector<QImage> images;
        for (const auto& s : *ws.Data) {
            if (s->ImageFn().empty()) {
                images.emplace_back();
                continue;
            }
            Txy W(static_cast<int>(s->nLM()) + 3);
            SplineCoefficients(*s, *L, *index, W);
            images.push_back(
                UnwarpImageReference(*ws.RefConfig, W, LoadImage24(ResolveImageName(s->ImageFn(), ws.DataDir)), frame));
        }
        return images;
    }

    bool reportEndsStopped() const
    {
        return !report.empty() && report.back() == "*** stopped by the user; nothing was changed.";
    }

    // Stops the running step once a progress text so far starts with
    // `text` followed by a number of at least `number` (0: any).
    void stopAt(const std::string& text, int number = 0)
    {
        ui.onProcessMessages = [this, text, number] {
            for (const std::string& t : ui.progressTexts)
                if (t.rfind(text, 0) == 0 && (number == 0 || std::atoi(t.c_str() + text.size()) >= number))
                    core->requestStop();
        };
    }
};

} // namespace

// More photographs than threads, a budget that spills every image, a
// specimen without photograph in the middle: the images, the files "Save all
// unwarped images ..." writes and the average are the serial run's; the run
// that writes each image as it is made writes the same files.
TEST(Pipeline, TheSameFilesAndPixelsAsTheSerialRun)
{
    const int n = 9, gap = 4;
    std::map<std::string, QByteArray> savedFiles;
    for (const bool asMade : {false, true}) {
        TStudy f;
        f.start();
        f.make(n, gap);
        f.core->setImageThreads(3);
        f.core->setImageMemory(1); // every image goes to the temporary file
        f.loadAndGpa();
        const std::vector<QImage> expected = f.serial();
        TImageSum sum;
        for (const QImage& image : expected)
            if (!image.isNull())
                sum.add(image);
        std::filesystem::create_directories(f.path("out"));
        if (asMade)
            f.core->setSaveAsUnwarped(f.path("out/unw.png"), false);
        ASSERT_EQ(f.core->UnwarpImagesActionExecute(), TOutcome::Done);
        ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
        const TWorkspace& ws = f.core->workspace();
        ASSERT_EQ(ws.UnwarpedPictures->Count(), n);
        EXPECT_EQ(ws.UnwarpedPictures->CountImages(), n - 1);
        if (!asMade) {
            EXPECT_EQ(ws.UnwarpedPictures->spilledCount(), n - 1);
            EXPECT_EQ(ws.UnwarpedPictures->bytesInMemory(), 0);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(FirstDifference(ws.UnwarpedPictures->get(i), expected[size_t(i)]), "") << i;
            f.ui.saveFiles = {f.path("out/unw.png")};
            ASSERT_EQ(f.core->SaveAllUnwarpedClick(), TOutcome::Done);
            savedFiles = Files(f.path("out"));
            EXPECT_EQ(savedFiles.size(), size_t(n - 1));
            for (int i = 0; i < n; ++i) {
                if (i == gap)
                    continue;
                const QImage written = LoadImage24(f.path("out/unw0" + std::to_string(i + 1) + ".PNG"));
                EXPECT_EQ(FirstDifference(written, expected[size_t(i)]), "") << i;
            }
        } else {
            EXPECT_TRUE(ws.UnwarpedSaved);
            EXPECT_EQ(Files(f.path("out")), savedFiles); // byte for byte
            EXPECT_TRUE(ws.UnwarpedPictures->get(0).isNull()); // written, not kept
        }
        ASSERT_EQ(f.core->AverageImagesActionExecute(), TOutcome::Done);
        EXPECT_EQ(FirstDifference(*ws.AverageBitmap, *sum.average(sum.count())), "");
    }
}

// Stopped in the middle, each long step leaves the workspace as it was, says
// so in the report and leaves no partial file.
TEST(Pipeline, AStoppedUnwarpLeavesTheWorkspaceAsItWas)
{
    TStudy f;
    f.start();
    f.make(8, 3, 960, 720);
    f.core->setImageThreads(1);
    f.loadAndGpa();
    const TWorkspace& ws = f.core->workspace();
    const TRefBounds bounds = ws.RefBounds;
    f.stopAt("Unwarping ", 3);
    EXPECT_EQ(f.core->UnwarpImagesActionExecute(), TOutcome::Stopped);
    EXPECT_TRUE(f.reportEndsStopped());
    EXPECT_FALSE(ws.UnwarpedPictures);
    EXPECT_EQ(ws.RefBounds.XMax, bounds.XMax);
    EXPECT_TRUE(ws.AlignedSaved); // as before: nothing was made
    EXPECT_TRUE(ws.UnwarpedSaved);
    EXPECT_EQ(ws.OutWidth, 0);
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::UnwarpImages));
    EXPECT_FALSE(f.core->view().actionEnabled(TAction::AverageImages));
    EXPECT_FALSE(f.core->busy());
    EXPECT_EQ(f.ui.progressTexts.back(), "");
    EXPECT_TRUE(f.ui.errors.empty());

    // written as they are made: the files before the stop are complete and
    // none is half-written
    std::filesystem::create_directories(f.path("out"));
    f.core->setSaveAsUnwarped(f.path("out/unw.png"), false);
    f.ui.progressTexts.clear();
    f.stopAt("Unwarping ", 4);
    EXPECT_EQ(f.core->UnwarpImagesActionExecute(), TOutcome::Stopped);
    const auto files = Files(f.path("out"));
    EXPECT_GE(files.size(), 2u);
    EXPECT_LT(files.size(), 7u);
    const std::vector<QImage> expected = f.serial();
    for (const auto& [name, hash] : files) {
        ASSERT_EQ(name.substr(name.size() - 4), ".PNG") << name; // no temporary file
        const int i = std::stoi(name.substr(3)) - 1;
        EXPECT_EQ(FirstDifference(LoadImage24(f.path("out/" + name)), expected[size_t(i)]), "") << name;
    }
    EXPECT_FALSE(ws.UnwarpedPictures);
    EXPECT_TRUE(ws.UnwarpedSaved);

    // and the step runs again to its end
    f.core->setSaveAsUnwarped(std::nullopt, true);
    f.ui.onProcessMessages = nullptr;
    EXPECT_EQ(f.core->UnwarpImagesActionExecute(), TOutcome::Done);
}

TEST(Pipeline, StoppedSavesAverageAndEstimatesChangeNothing)
{
    TStudy f;
    f.start();
    f.make(8, -1, 480, 360);
    f.core->setImageThreads(1);
    f.loadAndGpa();
    ASSERT_EQ(f.core->UnwarpImagesActionExecute(), TOutcome::Done);
    const TWorkspace& ws = f.core->workspace();
    const std::string lastDir = ws.LastDir;

    std::filesystem::create_directories(f.path("out"));
    f.ui.saveFiles = {f.path("out/unw.bmp")};
    f.stopAt("Saving image ");
    EXPECT_EQ(f.core->SaveAllUnwarpedClick(), TOutcome::Stopped);
    EXPECT_TRUE(f.reportEndsStopped());
    EXPECT_FALSE(ws.UnwarpedSaved);
    EXPECT_EQ(ws.LastDir, lastDir);
    EXPECT_TRUE(Files(f.path("out")).empty()); // no file begun, none left behind

    f.stopAt("Averaging");
    EXPECT_EQ(f.core->AverageImagesActionExecute(), TOutcome::Stopped);
    EXPECT_FALSE(ws.AverageBitmap);
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::AverageImages));
    f.ui.onProcessMessages = nullptr;
    EXPECT_EQ(f.core->AverageImagesActionExecute(), TOutcome::Done);

    // Targets: the targets, the images and the reference as they were
    TStudy t;
    t.start();
    t.core->PageControlChange(TMode::Targets);
    t.make(6, -1, 640, 480);
    t.core->setImageThreads(1);
    t.openData(t.path("study.vek"));
    t.ui.files
        = {t.write("t.vek", "LM=5\n30 25\n130 30\n120 95\n40 90\n80 60\nLM=5\n35 25\n125 30\n120 95\n40 90\n80 62\n")};
    ASSERT_EQ(t.core->OpenEstimatesActionExecute(), TOutcome::Done);
    const TWorkspace& tws = t.core->workspace();
    auto points = [&] {
        std::vector<double> p;
        for (const auto& c : *tws.EstimatedConfigsData)
            for (unsigned j = 1; j <= c->nLM(); ++j) {
                p.push_back(c->GetXY(j)[0]);
                p.push_back(c->GetXY(j)[1]);
            }
        return p;
    };
    const std::vector<double> before = points();
    t.stopAt("Target 2 of 2");
    EXPECT_EQ(t.core->EstimateImagesActionExecute(), TOutcome::Stopped);
    EXPECT_TRUE(t.reportEndsStopped());
    EXPECT_FALSE(tws.EstimatedPictures);
    EXPECT_EQ(points(), before);
    EXPECT_TRUE(tws.EstimatesSaved);
    EXPECT_TRUE(t.core->view().actionEnabled(TAction::EstimateImages));
    t.ui.onProcessMessages = nullptr;
    ASSERT_EQ(t.core->EstimateImagesActionExecute(), TOutcome::Done);
    EXPECT_EQ(tws.EstimatedPictures->Count(), 2);

    std::filesystem::create_directories(t.path("est"));
    t.ui.imageFileName = "est.png";
    t.ui.saveFiles = {t.path("est/estimates.vek")};
    t.ui.progressTexts.clear();
    t.stopAt("Saving image ");
    const std::string id = (*tws.EstimatedConfigsData)[0].ID();
    EXPECT_EQ(t.core->SaveEstimatesClick(), TOutcome::Stopped);
    EXPECT_EQ((*tws.EstimatedConfigsData)[0].ID(), id);
    EXPECT_FALSE(std::filesystem::exists(t.path("est/estimates.vek")));
    EXPECT_FALSE(tws.EstimatesSaved);
}

TEST(Pipeline, StoppedSuperimpositionsChangeNothing)
{
    TAppFixture f;
    f.start();
    f.openData(f.write("many.vek", VekText(3000, 12)));
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    const TWorkspace& ws = f.core->workspace();
    const Tcoords first = (*ws.Data)[0].GetXY(1);
    // asked as the first pass begins: heard at the pass's first pump
    f.ui.onProgressText = [&](const std::string& text) {
        if (text == "GPA pass 1")
            f.core->requestStop();
    };
    EXPECT_EQ(f.core->GPAActionExecute(), TOutcome::Stopped);
    EXPECT_FALSE(ws.RefConfig);
    EXPECT_FALSE(ws.AlignedData);
    EXPECT_EQ((*ws.Data)[0].GetXY(1), first);
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::GPA));
    EXPECT_EQ(f.report.back(), "*** stopped by the user; nothing was changed.");
    EXPECT_EQ(f.ui.progressTexts.front(), "GPA pass 1");
    EXPECT_EQ(f.ui.progressTexts.back(), "");

    f.core->PageControlChange(TMode::Target);
    f.ui.onProgressText = nullptr;
    f.openData(f.path("many.vek"));
    f.ui.files = {f.write("target.vek", VekText(1, 12))};
    ASSERT_EQ(f.core->OpenTargetActionExecute(), TOutcome::Done);
    const Tcoords target = ws.RefConfig->GetXY(1);
    f.ui.onProgressText = [&](const std::string& text) {
        if (text.rfind("Fitting specimen 1 ", 0) == 0)
            f.core->requestStop();
    };
    EXPECT_EQ(f.core->ProcrustesFitTargetActionExecute(), TOutcome::Stopped);
    EXPECT_EQ(ws.RefConfig->GetXY(1), target);
    EXPECT_FALSE(ws.AlignedData);
    EXPECT_EQ((*ws.Data)[0].GetXY(1), first);
}

TEST(Pipeline, ARunThatCannotFitInMemoryIsRefusedWithItsNeed)
{
    TStudy f;
    f.start();
    f.make(3);
    f.loadAndGpa();
    TCoreTestAccess::context(*f.core).availableMemory = [] { return std::int64_t {100000}; };
    EXPECT_EQ(f.core->UnwarpImagesActionExecute(), TOutcome::Failed);
    ASSERT_EQ(f.ui.errors.size(), 1u);
    // the program gathers the spread of the images with their sums
    EXPECT_EQ(f.ui.errors[0].rfind("Not enough memory for this run: it needs about 0.6 MB", 0), 0u) << f.ui.errors[0];
    EXPECT_NE(f.ui.errors[0].find("\nand 0.1 MB are available."), std::string::npos) << f.ui.errors[0];
    EXPECT_FALSE(f.core->workspace().UnwarpedPictures);
    EXPECT_TRUE(f.core->workspace().AlignedSaved);
    // enough for one photograph at a time: the run goes through, one by one
    const std::int64_t one = UnwarpRunBytes({160, 120}, 160 * 120, 1, true, true);
    TCoreTestAccess::context(*f.core).availableMemory = [one] { return one; };
    EXPECT_EQ(f.core->UnwarpImagesActionExecute(), TOutcome::Done);
    EXPECT_EQ(f.ui.errors.size(), 1u);
}
