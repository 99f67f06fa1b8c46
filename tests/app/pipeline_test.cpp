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
        ComputeLMatrix(*ws.reference().RefConfig(), L, index);
        const TUnwarpFrame frame = UnwarpFrame(ws.data().AveImageWidth(), ws.data().AveImageHeight(),
            ws.reference().RefBounds().XMax, ws.reference().RefBounds().YMax);
        std::vector<QImage> images;
        for (const auto& s : *ws.data().Data()) {
            if (s->ImageFn().empty()) {
                images.emplace_back();
                continue;
            }
            Txy W(static_cast<int>(s->nLM()) + 3);
            SplineCoefficients(*s, *L, *index, W);
            images.push_back(UnwarpImageReference(*ws.reference().RefConfig(), W,
                LoadImage24(ResolveImageName(s->ImageFn(), ws.data().DataDir())), frame));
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
        ui.onProgressText = [this, text, number](const std::string& t) {
            if (t.rfind(text, 0) == 0 && (number == 0 || std::atoi(t.c_str() + text.size()) >= number))
                core->requestStop();
        };
    }

    // The machine as the tests give it to the image steps.
    TImageRunRequest run;
    TUnwarpRequest unwarp() const
    {
        TUnwarpRequest request;
        request.run = run;
        return request;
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
        f.run.threads = 3;
        f.run.memoryBudget = 1; // every image goes to the temporary file
        f.loadAndGpa();
        const std::vector<QImage> expected = f.serial();
        TImageSum sum;
        for (const QImage& image : expected)
            if (!image.isNull())
                sum.add(image);
        std::filesystem::create_directories(f.path("out"));
        TUnwarpRequest request = f.unwarp();
        if (asMade) {
            request.saveAs = f.path("out/unw.png");
            request.keepImages = false;
        }
        ASSERT_EQ(f.core->UnwarpImagesActionExecute(request), TOutcome::Done);
        ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
        const TWorkspace& ws = f.core->workspace();
        ASSERT_EQ(ws.images().UnwarpedPictures()->Count(), n);
        EXPECT_EQ(ws.images().UnwarpedPictures()->CountImages(), n - 1);
        if (!asMade) {
            EXPECT_EQ(ws.images().UnwarpedPictures()->spilledCount(), n - 1);
            EXPECT_EQ(ws.images().UnwarpedPictures()->bytesInMemory(), 0);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(FirstDifference(ws.images().UnwarpedPictures()->get(i), expected[size_t(i)]), "") << i;
            ASSERT_EQ(f.core->SaveAllUnwarpedAs(f.path("out/unw.png"), f.run.threads), TOutcome::Done);
            savedFiles = Files(f.path("out"));
            EXPECT_EQ(savedFiles.size(), size_t(n - 1));
            for (int i = 0; i < n; ++i) {
                if (i == gap)
                    continue;
                const QImage written = LoadImage24(f.path("out/unw0" + std::to_string(i + 1) + ".PNG"));
                EXPECT_EQ(FirstDifference(written, expected[size_t(i)]), "") << i;
            }
        } else {
            EXPECT_TRUE(ws.images().UnwarpedSaved());
            EXPECT_EQ(Files(f.path("out")), savedFiles); // byte for byte
            EXPECT_TRUE(ws.images().UnwarpedPictures()->get(0).isNull()); // written, not kept
        }
        ASSERT_EQ(f.core->AverageImagesActionExecute(f.run), TOutcome::Done);
        EXPECT_EQ(FirstDifference(*ws.images().AverageBitmap(), *sum.average(sum.count())), "");
    }
}

// Stopped in the middle, each long step leaves the workspace as it was, says
// so in the report and leaves no partial file.
TEST(Pipeline, AStoppedUnwarpLeavesTheWorkspaceAsItWas)
{
    TStudy f;
    f.start();
    f.make(8, 3, 960, 720);
    f.run.threads = 1;
    f.loadAndGpa();
    const TWorkspace& ws = f.core->workspace();
    const TRefBounds bounds = ws.reference().RefBounds();
    f.stopAt("Unwarping ", 3);
    EXPECT_EQ(f.core->UnwarpImagesActionExecute(f.unwarp()), TOutcome::Stopped);
    EXPECT_TRUE(f.reportEndsStopped());
    EXPECT_FALSE(ws.images().UnwarpedPictures());
    EXPECT_EQ(ws.reference().RefBounds().XMax, bounds.XMax);
    EXPECT_TRUE(ws.reference().AlignedSaved()); // as before: nothing was made
    EXPECT_TRUE(ws.images().UnwarpedSaved());
    EXPECT_EQ(ws.images().OutWidth(), 0);
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::UnwarpImages));
    EXPECT_FALSE(f.core->view().actionEnabled(TAction::AverageImages));
    EXPECT_FALSE(f.core->busy());
    EXPECT_EQ(f.ui.progressTexts.back(), "");
    EXPECT_TRUE(f.ui.errors.empty());

    // written as they are made: the files before the stop are complete and
    // none is half-written
    std::filesystem::create_directories(f.path("out"));
    TUnwarpRequest asMade = f.unwarp();
    asMade.saveAs = f.path("out/unw.png");
    asMade.keepImages = false;
    f.ui.progressTexts.clear();
    f.stopAt("Unwarping ", 4);
    EXPECT_EQ(f.core->UnwarpImagesActionExecute(asMade), TOutcome::Stopped);
    const auto files = Files(f.path("out"));
    EXPECT_GE(files.size(), 2u);
    EXPECT_LT(files.size(), 7u);
    const std::vector<QImage> expected = f.serial();
    for (const auto& [name, hash] : files) {
        ASSERT_EQ(name.substr(name.size() - 4), ".PNG") << name; // no temporary file
        const int i = std::stoi(name.substr(3)) - 1;
        EXPECT_EQ(FirstDifference(LoadImage24(f.path("out/" + name)), expected[size_t(i)]), "") << name;
    }
    EXPECT_FALSE(ws.images().UnwarpedPictures());
    EXPECT_TRUE(ws.images().UnwarpedSaved());

    // and the step runs again to its end
    f.ui.onProgressText = nullptr;
    EXPECT_EQ(f.core->UnwarpImagesActionExecute(f.unwarp()), TOutcome::Done);
}

TEST(Pipeline, StoppedSavesAverageAndEstimatesChangeNothing)
{
    TStudy f;
    f.start();
    f.make(8, -1, 480, 360);
    f.run.threads = 1;
    f.loadAndGpa();
    ASSERT_EQ(f.core->UnwarpImagesActionExecute(f.unwarp()), TOutcome::Done);
    const TWorkspace& ws = f.core->workspace();
    const std::string lastDir = ws.LastDir();

    std::filesystem::create_directories(f.path("out"));
    f.stopAt("Saving image ");
    EXPECT_EQ(f.core->SaveAllUnwarpedAs(f.path("out/unw.bmp"), f.run.threads), TOutcome::Stopped);
    EXPECT_TRUE(f.reportEndsStopped());
    EXPECT_FALSE(ws.images().UnwarpedSaved());
    EXPECT_EQ(ws.LastDir(), lastDir);
    EXPECT_TRUE(Files(f.path("out")).empty()); // no file begun, none left behind

    f.stopAt("Averaging");
    EXPECT_EQ(f.core->AverageImagesActionExecute(f.run), TOutcome::Stopped);
    EXPECT_FALSE(ws.images().AverageBitmap());
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::AverageImages));
    f.ui.onProgressText = nullptr;
    EXPECT_EQ(f.core->AverageImagesActionExecute(f.run), TOutcome::Done);

    // Targets: the targets, the images and the reference as they were
    TStudy t;
    t.start();
    t.core->PageControlChange(TMode::Targets);
    t.make(6, -1, 640, 480);
    t.run.threads = 1;
    t.openData(t.path("study.vek"));
    ASSERT_EQ(t.core->OpenEstimatesFile(t.write(
                  "t.vek", "LM=5\n30 25\n130 30\n120 95\n40 90\n80 60\nLM=5\n35 25\n125 30\n120 95\n40 90\n80 62\n")),
        TOutcome::Done);
    const TWorkspace& tws = t.core->workspace();
    auto points = [&] {
        std::vector<double> p;
        for (const auto& c : *tws.estimates().EstimatedConfigsData())
            for (unsigned j = 1; j <= c->nLM(); ++j) {
                p.push_back(c->GetXY(j)[0]);
                p.push_back(c->GetXY(j)[1]);
            }
        return p;
    };
    const std::vector<double> before = points();
    t.stopAt("Target 2 of 2");
    EXPECT_EQ(t.core->EstimateImagesActionExecute({t.run, std::nullopt}), TOutcome::Stopped);
    EXPECT_TRUE(t.reportEndsStopped());
    EXPECT_FALSE(tws.estimates().EstimatedPictures());
    EXPECT_EQ(points(), before);
    EXPECT_TRUE(tws.estimates().EstimatesSaved());
    EXPECT_TRUE(t.core->view().actionEnabled(TAction::EstimateImages));
    t.ui.onProgressText = nullptr;
    ASSERT_EQ(t.core->EstimateImagesActionExecute({t.run, std::nullopt}), TOutcome::Done);
    EXPECT_EQ(tws.estimates().EstimatedPictures()->Count(), 2);

    std::filesystem::create_directories(t.path("est"));
    t.ui.progressTexts.clear();
    t.stopAt("Saving image ");
    const std::string id = (*tws.estimates().EstimatedConfigsData())[0].ID();
    EXPECT_EQ(t.core->SaveEstimatesAs({t.path("est/estimates.vek"), "est.png", t.run.threads}), TOutcome::Stopped);
    EXPECT_EQ((*tws.estimates().EstimatedConfigsData())[0].ID(), id);
    EXPECT_FALSE(std::filesystem::exists(t.path("est/estimates.vek")));
    EXPECT_FALSE(tws.estimates().EstimatesSaved());
}

TEST(Pipeline, StoppedSuperimpositionsChangeNothing)
{
    TAppFixture f;
    f.start();
    f.openData(f.write("many.vek", VekText(3000, 12)));
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    const TWorkspace& ws = f.core->workspace();
    const Tcoords first = (*ws.data().Data())[0].GetXY(1);
    // asked as the first pass begins: heard at the pass's first pump
    f.ui.progressTexts.clear();
    f.ui.onProgressText = [&](const std::string& text) {
        if (text == "GPA pass 1")
            f.core->requestStop();
    };
    EXPECT_EQ(f.core->GPAActionExecute(), TOutcome::Stopped);
    EXPECT_FALSE(ws.reference().RefConfig());
    EXPECT_FALSE(ws.reference().AlignedData());
    EXPECT_EQ((*ws.data().Data())[0].GetXY(1), first);
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::GPA));
    EXPECT_EQ(f.report.back(), "*** stopped by the user; nothing was changed.");
    EXPECT_EQ(f.ui.progressTexts.front(), "GPA pass 1");
    EXPECT_EQ(f.ui.progressTexts.back(), "");

    f.core->PageControlChange(TMode::Target);
    f.ui.onProgressText = nullptr;
    f.openData(f.path("many.vek"));
    ASSERT_EQ(f.core->OpenTargetFile(f.write("target.vek", VekText(1, 12))), TOutcome::Done);
    const Tcoords target = ws.reference().RefConfig()->GetXY(1);
    f.ui.onProgressText = [&](const std::string& text) {
        if (text.rfind("Fitting specimen 1 ", 0) == 0)
            f.core->requestStop();
    };
    EXPECT_EQ(f.core->ProcrustesFitTargetActionExecute(), TOutcome::Stopped);
    EXPECT_EQ(ws.reference().RefConfig()->GetXY(1), target);
    EXPECT_FALSE(ws.reference().AlignedData());
    EXPECT_EQ((*ws.data().Data())[0].GetXY(1), first);
}

TEST(Pipeline, ARunThatCannotFitInMemoryIsRefusedWithItsNeed)
{
    TStudy f;
    f.start();
    f.make(3);
    f.loadAndGpa();
    TCoreTestAccess::setAvailableMemory(*f.core, [] { return std::int64_t {100000}; });
    EXPECT_EQ(f.core->UnwarpImagesActionExecute({}), TOutcome::Failed);
    ASSERT_EQ(f.ui.errors.size(), 1u);
    // the program gathers the spread of the images with their sums
    EXPECT_EQ(f.ui.errors[0].rfind("Not enough memory for this run: it needs about 0.6 MB", 0), 0u) << f.ui.errors[0];
    EXPECT_NE(f.ui.errors[0].find("\nand 0.1 MB are available."), std::string::npos) << f.ui.errors[0];
    EXPECT_FALSE(f.core->workspace().images().UnwarpedPictures());
    EXPECT_TRUE(f.core->workspace().reference().AlignedSaved());
    // enough for one photograph at a time: the run goes through, one by one
    const std::int64_t one = UnwarpRunBytes({160, 120}, 160 * 120, 1, true, true);
    TCoreTestAccess::setAvailableMemory(*f.core, [one] { return one; });
    EXPECT_EQ(f.core->UnwarpImagesActionExecute({}), TOutcome::Done);
    EXPECT_EQ(f.ui.errors.size(), 1u);
}
