/*
 * Tests the image steps of the program: unwarping the photographs onto the GPA consensus,
 * averaging them, saving the unwarped and estimated images, estimating an image for each target
 * shape, and the image adjustment fields. TImageStudy extends the fixture with a generated study:
 * make writes the vek text and its PNG photographs into the fixture's folder, load opens that
 * text, and withTargets starts the program in Targets mode, then loads the study and reads a
 * targets file. Each test calls the core's actions in the order a user would: start, make, load,
 * GPA, then unwarp, average or estimate. It then checks the report lines, the messages kept in ui,
 * the workspace and the actions the view enables. Averaging with no unwarped images only writes an
 * error line to the report.
 */
#include "apptestutil.h"
#include "imaging/pictures.h"
#include "model/specimen.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vek;

namespace {

// A small study with photographs: n specimens of five landmarks on 80 x 60
// images, each specimen shifted a little; `withoutImage` (0-based) names no
// image.
struct TImageStudy : TAppFixture {
    // Specimen k is the same five points moved right by 2k and down by k % 2. For k = 3 the first
    // point is 20 + 6, 15 + 1, written "26.000000 16.000000".
    void make(int n, int withoutImage = -1)
    {
        std::string vek;
        for (int k = 0; k < n; ++k) {
            const double dx = 2 * k, dy = k % 2;
            vek += "LM=5\n";
            const double pts[5][2] = {{20, 15}, {60, 15}, {60, 45}, {20, 45}, {42, 30}};
            for (const auto& p : pts)
                vek += std::to_string(p[0] + dx) + " " + std::to_string(p[1] + dy) + "\n";
            // The specimen numbered withoutImage gets neither an IMAGE line nor a file. With the
            // default -1 every specimen has a photograph.
            if (k != withoutImage) {
                vek += "IMAGE=p" + std::to_string(k) + ".png\n";
                QImage img(80, 60, QImage::Format_RGB888);
                // Each pixel's colour depends on x, y and k, so the photographs differ between
                // specimens and across the frame. For x = 10 and k = 1 the red byte is (30 + 20) %
                // 256 = 50.
                for (int y = 0; y < 60; ++y)
                    for (int x = 0; x < 80; ++x)
                        img.setPixelColor(x, y, QColor((x * 3 + k * 20) % 256, (y * 4) % 256, (x ^ y) % 256));
                // The IMAGE line names the file without a folder, and the file is written into the
                // same folder as study.vek.
                img.save(QString::fromStdString(path("p" + std::to_string(k) + ".png")));
            }
        }
        // The path that write returns is not kept; load builds the same path again from the name.
        write("study.vek", vek);
    }

    // The outcome is dropped: a test sees a refused file through ui.errors.
    void load() { openData(path("study.vek")); }

    // Targets mode: n specimens (see make) loaded, then the targets file
    // `name` holding `targets` read.
    void withTargets(int n, const std::string& name, const std::string& targets, int withoutImage = -1)
    {
        // The order matters. start creates the core, the mode is switched before the data are
        // read, and the targets come last because their landmark count is checked against the
        // loaded data.
        start();
        core->PageControlChange(TMode::Targets);
        make(n, withoutImage);
        load();
        readTargets(name, targets);
    }

    void readTargets(const std::string& name, const std::string& targets)
    {
        // A rejected targets file leaves the targets read before it in place, as
        // ARejectedTargetsFileKeepsTheTargetsBeforeIt checks.
        core->OpenEstimatesFile(write(name, targets));
    }

    // This is a prefix match, rfind at position 0, so lines that continue with a time after their
    // label still count.
    bool reportHas(const std::string& prefix) const
    {
        for (const auto& l : report)
            if (l.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

} // namespace

TEST(Unwarping, EveryPhotographOntoTheConsensusThenTheAverage)
{
    // There are three specimens, and the second has no photograph.
    TImageStudy f;
    f.start();
    f.make(3, 1);
    f.load();
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    const TWorkspace& ws = f.core->workspace();
    EXPECT_DOUBLE_EQ(ws.data().AveImageWidth(), 160.0 / 3); // the specimen without image counts in the divisor
    f.core->GPAActionExecute();
    ASSERT_TRUE(f.core->view().actionEnabled(TAction::UnwarpImages));
    // An empty result means every field was taken. A DeltaX of 3 widens the bounds, which the XMax
    // check below measures against the copy taken before the run.
    ASSERT_FALSE(f.core->SetImageAdjustments("3", "0", "1")); // shifts the bounds before the frame is made
    const TRefBounds before = ws.reference().RefBounds();
    f.report.clear();
    f.core->UnwarpImagesActionExecute({});
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    EXPECT_EQ(f.report.at(0), "@H..... Unwarping .....");
    EXPECT_TRUE(f.reportHas("Begin unwarping at:     "));
    EXPECT_TRUE(f.reportHas("Completed unwarping at: "));
    EXPECT_DOUBLE_EQ(ws.reference().RefBounds().XMax, before.XMax + 3);
    ASSERT_TRUE(ws.images().UnwarpedPictures());
    ASSERT_EQ(ws.images().UnwarpedPictures()->Count(), 3);
    // The specimen without a photograph keeps its slot: there are three entries, and entry 1 is
    // empty.
    EXPECT_FALSE(ws.images().UnwarpedPictures()->HasImage(1));
    ASSERT_TRUE(ws.images().UnwarpedPictures()->HasImage(0));
    EXPECT_EQ(ws.images().UnwarpedPictures()->get(0).width(), ws.images().OutWidth());
    // Neither the aligned data nor the unwarped images are saved yet, which the quit question
    // below relies on.
    EXPECT_FALSE(ws.reference().AlignedSaved());
    EXPECT_FALSE(ws.images().UnwarpedSaved());
    // After a run the view disables unwarping and enables averaging and the plot of the unwarped
    // images.
    EXPECT_FALSE(f.core->view().actionEnabled(TAction::UnwarpImages));
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::AverageImages));
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::PlotUnwarpedImages));

    f.report.clear();
    f.core->AverageImagesActionExecute();
    ASSERT_TRUE(ws.images().AverageBitmap());
    EXPECT_EQ(f.report.at(0), "@H..... Image averaging .....");
    EXPECT_TRUE(f.reportHas("Completed averaging at: "));
    // two images: every byte is their sum divided by 2, the fraction dropped
    const QImage a = ws.images().UnwarpedPictures()->get(0);
    const QImage b = ws.images().UnwarpedPictures()->get(2);
    // This samples the top, middle and bottom rows, taking every seventh byte of the 3 * OutWidth
    // RGB bytes. Bytes 201 and 100 give 301 / 2 = 150.
    for (int r : {0, ws.images().OutHeight() / 2, ws.images().OutHeight() - 1})
        for (int i = 0; i < 3 * ws.images().OutWidth(); i += 7)
            ASSERT_EQ(
                ws.images().AverageBitmap()->constScanLine(r)[i], (a.constScanLine(r)[i] + b.constScanLine(r)[i]) / 2);
    EXPECT_FALSE(f.core->view().actionEnabled(TAction::AverageImages));
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::PlotAverageImage));

    // quitting now asks about the aligned data, the unwarped images and the
    // average; the average saved (from a copy, as a window has it) is not named
    EXPECT_EQ(f.core->QuitQuestions(),
        std::vector<std::string> {"Aligned data, unwarped images and average image\nnot saved, quit anyway?"});
    // The image is copied before saving, so saving a copy still marks the average as saved and
    // drops it from the question.
    const QImage shown = *ws.images().AverageBitmap();
    ASSERT_EQ(f.core->SaveImageAs(shown, f.path("average.png")), TOutcome::Done);
    EXPECT_EQ(f.core->QuitQuestions(),
        std::vector<std::string> {"Aligned data and unwarped images\nnot saved, quit anyway?"});
}

// The run gathers the spread with the average; "Average covered pixels
// only" makes the average again from the sums, writes one report line and is
// kept in the settings for the next start.
TEST(Unwarping, SpreadImagesAndTheCoveredAverage)
{
    TImageStudy f;
    f.start();
    // There are four specimens, all with photographs, so the coverage text reads "4".
    f.make(4);
    f.load();
    f.core->GPAActionExecute();
    f.core->UnwarpImagesActionExecute({});
    f.core->AverageImagesActionExecute();
    const TWorkspace& ws = f.core->workspace();
    ASSERT_TRUE(ws.images().AverageBitmap() && ws.images().DeviationBitmap() && ws.images().CoverageBitmap());
    EXPECT_EQ(ws.images().DeviationBitmap()->size(), ws.images().AverageBitmap()->size());
    EXPECT_EQ(ws.images().CoverageBitmap()->text(QStringLiteral("Images")), QStringLiteral("4"));
    EXPECT_FALSE(f.reportHas("Average of covered pixels only"));
    const QImage plain = *ws.images().AverageBitmap();
    const QImage coverage = *ws.images().CoverageBitmap();

    f.report.clear();
    // Switching the option rebuilds the average from the kept sums and writes exactly one report
    // line.
    EXPECT_EQ(f.core->SetCoveredAverage(true), TOutcome::Done);
    EXPECT_EQ(f.report, std::vector<std::string> {"Average of covered pixels only"});
    ASSERT_TRUE(ws.images().AverageBitmap());
    // the same where every image covers the pixel, brighter where some do not
    int partly = 0;
    for (int r = 0; r < ws.images().OutHeight(); ++r)
        for (int x = 0; x < ws.images().OutWidth(); ++x) {
            // The coverage bitmap is grey, so its red byte is read. 255 means every image covers
            // the pixel and 0 means none does.
            const int grey = coverage.constScanLine(r)[3 * x];
            const uchar* p = plain.constScanLine(r) + 3 * x;
            const uchar* c = ws.images().AverageBitmap()->constScanLine(r) + 3 * x;
            if (grey == 255) {
                ASSERT_EQ(std::memcmp(p, c, 3), 0) << x << "," << r;
            } else if (grey == 0) {
                // A pixel that no image covers stays black in the covered average.
                ASSERT_TRUE(c[0] == 0 && c[1] == 0 && c[2] == 0);
            } else if (std::memcmp(p, c, 3) != 0) {
                ++partly;
            }
        }
    EXPECT_GT(partly, 0);
    EXPECT_FALSE(ws.images().AverageSaved());
    // Switching back gives exactly the plain average again.
    f.core->SetCoveredAverage(false);
    EXPECT_EQ(*ws.images().AverageBitmap(), plain);
    // The option is set again before FormClose, which writes the settings file searched below.
    f.core->SetCoveredAverage(true);
    f.core->FormClose();
    std::ifstream in(f.settingsPath());
    const std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(settings.find("[ImageAverage]\nCoveredPixelsOnly=True"), std::string::npos) << settings;

    TImageStudy again;
    // A new program started with that settings text must read the option back.
    again.start(settings);
    EXPECT_TRUE(again.core->workspace().CoveredAverage());
}

TEST(Unwarping, TheGaugeStaysWithinItsBounds)
{
    TImageStudy f;
    f.start();
    // There are four specimens, and the third has no photograph; it still moves the gauge.
    f.make(4, 2);
    f.load();
    f.core->GPAActionExecute();
    f.ui.progress.clear();
    f.core->UnwarpImagesActionExecute({});
    ASSERT_FALSE(f.ui.progress.empty());
    EXPECT_EQ(f.ui.progress.front(), 0);
    EXPECT_EQ(f.ui.progress.back(), 100); // every specimen counts, with or without photograph
    // The gauge starts at 0, ends at 100 and never goes back.
    EXPECT_TRUE(std::is_sorted(f.ui.progress.begin(), f.ui.progress.end()));
    // averaging moves the gauge in its output phase only, below 100 / nSpec
    f.ui.progress.clear();
    f.core->AverageImagesActionExecute();
    ASSERT_FALSE(f.ui.progress.empty());
    // The limit is 100 / 4 = 25 for four specimens.
    EXPECT_LT(*std::max_element(f.ui.progress.begin(), f.ui.progress.end()), 25);
}

TEST(Unwarping, AverageWithoutUnwarpedImagesIsAReportLine)
{
    TImageStudy f;
    f.start();
    // Nothing is loaded and no GPA has run, so the only effect is the report line.
    f.core->AverageImagesActionExecute();
    EXPECT_EQ(f.report, std::vector<std::string> {"*** error: no unwarped pictures to average."});
}

TEST(Unwarping, AnUnreadablePhotographStopsTheRunWithItsName)
{
    TImageStudy f;
    f.start();
    f.make(3);
    f.load();
    f.core->GPAActionExecute();
    // the photograph goes bad after the data were loaded
    f.write("p2.png", "not a picture");
    f.core->UnwarpImagesActionExecute({});
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_NE(f.ui.errors[0].find("p2.png"), std::string::npos) << f.ui.errors[0];
    // The images of p0 and p1, made before p2 failed, are kept.
    EXPECT_EQ(f.core->workspace().images().UnwarpedPictures()->Count(), 2); // the images made so far stay
    EXPECT_FALSE(f.core->workspace().images().UnwarpedSaved());
    // After the failure the core is no longer busy, so other actions can run.
    EXPECT_FALSE(f.core->busy());
}

TEST(SavingImages, UnwarpedImagesAreNumberedAfterTheChosenName)
{
    struct Case {
        int specimens;
        int withoutImage;
        std::vector<std::string> files;
    };
    // These cases give one digit for three specimens and two digits for four. The numbers follow
    // the specimens, and the extension is upper-cased.
    const Case cases[] = {
        {3, 1, {"unw1.PNG", "unw3.PNG"}}, // one digit; no file for a specimen without a photograph
        {4, -1, {"unw01.PNG", "unw02.PNG", "unw03.PNG", "unw04.PNG"}},
    };
    for (const Case& c : cases) {
        TImageStudy f;
        f.start();
        f.make(c.specimens, c.withoutImage);
        f.load();
        f.core->GPAActionExecute();
        f.core->UnwarpImagesActionExecute({});
        // The out folder is created here, and the listing below expects it to hold only the saved
        // images.
        std::filesystem::create_directories(f.path("out"));
        f.core->SaveAllUnwarpedAs(f.path("out/unw.png"));
        EXPECT_TRUE(f.ui.errors.empty());
        std::vector<std::string> written;
        for (const auto& e : std::filesystem::directory_iterator(f.path("out")))
            written.push_back(e.path().filename().string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.files);
        EXPECT_TRUE(f.core->workspace().images().UnwarpedSaved());
    }
    TImageStudy f;
    f.start();
    f.make(2);
    f.load();
    f.core->GPAActionExecute();
    f.core->UnwarpImagesActionExecute({});
    // An unknown extension is refused with the upper-cased extension in the message, and nothing
    // is marked saved.
    f.core->SaveAllUnwarpedAs(f.path("unw.xyz"));
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0], "Unsupported output file type (.XYZ)");
    EXPECT_FALSE(f.core->workspace().images().UnwarpedSaved());
}

TEST(TargetImages, OneEstimatedImagePerTarget)
{
    TImageStudy f;
    // There are two targets; the second is wider than the study's shapes.
    f.withTargets(
        4, "targets.vek", "LM=5\n20 15\n60 15\n60 45\n20 45\n40 30\nLM=5\n20 15\n70 15\n70 45\n20 45\n45 32\n");
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    EXPECT_TRUE(f.reportHas("Estimates file: "));
    EXPECT_TRUE(f.reportHas("Number of estimates: 2"));
    EXPECT_EQ(f.core->view().label(TLabel::estimates_lab), "targets.vek");
    EXPECT_TRUE(f.core->view().controlEnabled(TControl::EstimateImagesBtn));
    const TWorkspace& ws = f.core->workspace();
    // The first landmark is kept to show that estimating leaves the loaded coordinates unchanged.
    const Tcoords firstPoint = (*ws.data().Data())[0].GetXY(1);

    f.report.clear();
    f.core->EstimateImagesActionExecute();
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    ASSERT_TRUE(ws.estimates().EstimatedPictures());
    ASSERT_EQ(ws.estimates().EstimatedPictures()->Count(), 2);
    EXPECT_TRUE(ws.estimates().EstimatedPictures()->HasImage(1));
    EXPECT_EQ(f.report.at(0), "@H..... Estimate target images .....");
    for (const char* line : {"Least-squares alignment of coordinates to target configuration: 1",
             "Least-squares alignment of coordinates to target configuration: 2", "Unwarp specimens to target",
             "Average the unwarped images"})
        EXPECT_TRUE(f.reportHas(line)) << line;
    // After estimating there is no reference configuration.
    EXPECT_FALSE(ws.reference().RefConfig());
    EXPECT_FALSE(ws.estimates().EstimatesSaved());
    EXPECT_EQ((*ws.data().Data())[0].GetXY(1), firstPoint); // the data stay in their file's coordinates
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::PlotEstimatedImages));
    EXPECT_FALSE(f.core->view().actionEnabled(TAction::EstimateImages));

    // saved twice: the same identifiers and image names
    for (int pass = 0; pass < 2; ++pass) {
        std::filesystem::create_directories(f.path("est"));
        // From the name "est.png" the images become est_001.PNG, est_002.PNG, written next to the
        // vek file.
        f.core->SaveEstimatesAs({f.path("est/estimates.vek"), "est.png", 0});
        ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    }
    EXPECT_TRUE(ws.estimates().EstimatesSaved());
    EXPECT_TRUE(std::filesystem::exists(f.path("est/est_001.PNG")));
    EXPECT_TRUE(std::filesystem::exists(f.path("est/est_002.PNG")));
    QFile vek(QString::fromStdString(f.path("est/estimates.vek")));
    ASSERT_TRUE(vek.open(QIODevice::ReadOnly));
    const QByteArray text = vek.readAll();
    EXPECT_TRUE(text.contains("IMAGE=est_002.PNG\nID=Estimated shape-2\n")) << text.toStdString();
    // A second save rewrites the file rather than adding to it, so each ID appears once.
    EXPECT_EQ(text.count("ID=Estimated shape-1\n"), 1);
}

TEST(TargetImages, TheImageNameMustBeUsable)
{
    TImageStudy f;
    f.withTargets(2, "t.vek", "LM=5\n20 15\n60 15\n60 45\n20 45\n40 30\n");
    f.core->EstimateImagesActionExecute();
    // The image name is checked before anything is written, so the vek file is not created.
    EXPECT_EQ(f.core->SaveEstimatesAs({f.path("e.vek"), "est.xyz", 0}), TOutcome::Failed);
    EXPECT_EQ(f.ui.errors, std::vector<std::string> {"Unsupported output file type (.XYZ)"});
    EXPECT_FALSE(std::filesystem::exists(f.path("e.vek")));
    f.ui.errors.clear();
    // An upper-case JPG extension is accepted, and the image takes the est_ numbering.
    EXPECT_EQ(f.core->SaveEstimatesAs({f.path("e.vek"), "est.JPG", 0}), TOutcome::Done);
    EXPECT_TRUE(f.ui.errors.empty());
    EXPECT_TRUE(std::filesystem::exists(f.path("est_001.JPG")));
}

TEST(TargetImages, ASpecimenWithoutPhotographIsNamed)
{
    TImageStudy f;
    f.withTargets(3, "t.vek", "LM=5\n20 15\n60 15\n60 45\n20 45\n40 30\n", 2);
    f.core->EstimateImagesActionExecute();
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0], "Specimen 3 (ID=2) names no image:\nno target image can be estimated.");
    // The run stops before any image is made, and estimating stays enabled for a retry.
    EXPECT_EQ(f.core->workspace().estimates().EstimatedPictures()->Count(), 0);
    EXPECT_FALSE(f.core->busy());
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::EstimateImages));
    EXPECT_FALSE(f.core->view().actionEnabled(TAction::PlotEstimatedImages));
}

TEST(TargetImages, AnUnreadablePhotographStopsTheRunWhichCanBeStartedAgain)
{
    TImageStudy f;
    f.withTargets(3, "t.vek",
        "LM=5\n20 15\n60 15\n60 45\n20 45\n40 30\n"
        "LM=5\n22 15\n62 15\n60 45\n20 45\n40 30\n");
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    const std::string photo = f.path("p1.png");
    // The real photograph is moved aside and replaced by text, then put back below.
    std::filesystem::rename(photo, photo + ".kept");
    f.write("p1.png", "not a photograph");
    f.core->EstimateImagesActionExecute();
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_NE(f.ui.errors[0].find("p1.png"), std::string::npos) << f.ui.errors[0];
    EXPECT_FALSE(f.core->busy());
    // After the failure there is no reference configuration and nothing new waits to be saved, so
    // the view returns to its state before the run.
    EXPECT_FALSE(f.core->workspace().reference().RefConfig());
    EXPECT_TRUE(f.core->workspace().estimates().EstimatesSaved());
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::EstimateImages));
    EXPECT_TRUE(f.core->view().menuEnabled(TMenu::ImageAdjustments));
    EXPECT_FALSE(f.core->view().actionEnabled(TAction::PlotEstimatedImages));
    // the photograph back, the same run goes through
    std::filesystem::remove(photo);
    std::filesystem::rename(photo + ".kept", photo);
    f.ui.errors.clear();
    f.core->EstimateImagesActionExecute();
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    EXPECT_EQ(f.core->workspace().estimates().EstimatedPictures()->Count(), 2);
    EXPECT_FALSE(f.core->workspace().estimates().EstimatesSaved());
    EXPECT_FALSE(f.core->view().actionEnabled(TAction::EstimateImages));
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::PlotEstimatedImages));
}

TEST(TargetImages, ALandmarkCountMismatchIsRefused)
{
    TImageStudy f;
    // These targets have four landmarks against the study's five.
    f.withTargets(2, "t.vek", "LM=4\n20 15\n60 15\n60 45\n20 45\n");
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0], "Number of landmarks in estimates (4)\nnot same as in data (5).");
    EXPECT_FALSE(f.core->view().actionEnabled(TAction::EstimateImages));
}

TEST(ImageAdjustments, FieldByFieldAsTheDialogTakesThem)
{
    TAppFixture f;
    f.start();
    // The fields are DeltaX, DeltaY and SizeFactor, in that order. An empty result means all three
    // were taken.
    EXPECT_FALSE(f.core->SetImageAdjustments("10", "-5", "1.5"));
    EXPECT_EQ(f.core->workspace().DeltaX(), 10);
    EXPECT_DOUBLE_EQ(f.core->workspace().SizeFactor(), 1.5);
    // A bad second field stops at that field: the first is taken, while DeltaY and SizeFactor keep
    // -5 and 1.5 from the call before.
    const auto error = f.core->SetImageAdjustments("7", "x", "2");
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "'x' is not a valid integer value");
    EXPECT_EQ(f.core->workspace().DeltaX(), 7); // the fields before it are taken
    EXPECT_EQ(f.core->workspace().DeltaY(), -5);
    EXPECT_DOUBLE_EQ(f.core->workspace().SizeFactor(), 1.5);
}

TEST(TargetImages, ARejectedTargetsFileKeepsTheTargetsBeforeIt)
{
    TImageStudy f;
    f.withTargets(2, "good.vek", "LM=5\n20 15\n60 15\n60 45\n20 45\n40 30\n");
    ASSERT_TRUE(f.core->view().actionEnabled(TAction::EstimateImages));
    // The pointer is kept to show below that the rejected file did not replace the list object.
    const TdataList* good = f.core->workspace().estimates().EstimatedConfigsData();
    f.readTargets("bad.vek", "LM=4\n20 15\n60 15\n60 45\n20 45\n");
    EXPECT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.core->workspace().estimates().EstimatedConfigsData(), good);
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::EstimateImages));
    EXPECT_TRUE(f.core->view().controlEnabled(TControl::EstimateImagesBtn));
    EXPECT_EQ(f.core->view().label(TLabel::estimates_lab), "good.vek");
    // estimation works on the targets kept
    EXPECT_EQ(f.core->EstimateImagesActionExecute(), TOutcome::Done);
    // The count is still the single error of the rejected file; estimating adds none.
    EXPECT_EQ(f.ui.errors.size(), 1u);
    ASSERT_TRUE(f.core->workspace().estimates().EstimatedPictures());
    EXPECT_EQ(f.core->workspace().estimates().EstimatedPictures()->Count(), good->Count());
}

TEST(ImageAdjustments, TheSizeFactorMustBeUsable)
{
    TAppFixture f;
    f.start();
    // Zero, a negative value and 1e308 are all refused, and the factor stays at 1, since no
    // earlier call in this test changed it.
    for (const char* size : {"0", "-1", "1e308"}) {
        const auto error = f.core->SetImageAdjustments("0", "0", size);
        ASSERT_TRUE(error) << size;
        EXPECT_EQ(*error, "The size factor must be above 0 and at most 1000.");
        EXPECT_DOUBLE_EQ(f.core->workspace().SizeFactor(), 1);
    }
}
