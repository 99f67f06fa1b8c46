/*
 * Drives the application core through its Procrustes workflows from end to end: GPA on a study
 * with and without photographs, a fit to a target configuration, saving results, and resetting a
 * plot option set. Each test builds a fresh TAppFixture, calls start, loads data through openData,
 * then calls core actions and checks the workspace's data and reference parts, the report lines,
 * the messages collected in ui.errors and what the view enables. Order matters: data are loaded
 * before GPA or a target fit, and the target tests switch page before loading, because a page
 * change discards loaded data.
 */
#include "apptestutil.h"
#include "model/specimen.h"
#include "plot/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace vek;

namespace {

// Example files shared by several tests; the checks below rely on the study having 16 landmarks
// and photographs, and on the targets file holding three configurations, the first with ID "deep
// ".
const std::string kStudy = std::string(VEKORA_EXAMPLES) + "/study.vek";
const std::string kTargets = std::string(VEKORA_EXAMPLES) + "/targets.vek";

// Whole-line equality, not a substring search, so a report line with extra text does not count.
bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Works on a copy sized to the specimen's landmark count in two dimensions, so recomputing
// centroids cannot alter the workspace's specimen; the size tolerance is relative, 1e-9 of the
// expected size.
void expectCentroid(const TSpecimen& s, double x, double y, double size, const std::string& what)
{
    TSpecimen copy(s.nLM(), 2);
    copy.Copy(s);
    copy.Centroids(); // from the coordinates, not the stored values
    EXPECT_NEAR(copy.Centroid()[0], x, 1e-9) << what;
    EXPECT_NEAR(copy.Centroid()[1], y, 1e-9) << what;
    EXPECT_NEAR(copy.csize(), size, 1e-9 * size) << what;
}

} // namespace

// With photographs the GPA results are mapped back to image pixels: the consensus sits at the
// data's mean centroid with the mean size, and each aligned specimen also takes the image
// adjustments. If the mean centroid were (400, 300), every aligned specimen is expected at (410,
// 295), with 1.5 times MeanCsize.
TEST(GPAWorkflow, WithImagesTheResultsGoBackToImagePixels)
{
    TAppFixture f;
    f.start();
    f.openData(kStudy);
    const TWorkspace& ws = f.core->workspace();
    const Tcoords firstLandmark = (*ws.data().Data())[3].GetXY(1);
    // The three strings are an x shift, a y shift and a scale, as the aligned checks below show
    // (+10, -5, ×1.5); the test requires a false return before it goes on.
    ASSERT_FALSE(f.core->SetImageAdjustments("10", "-5", "1.5")); // as set in the image adjustments after loading
    // Cleared so that front() is the first line GPA writes, not a line from the load.
    f.report.clear();
    f.core->GPAActionExecute();
    // errors[0] in the message is only evaluated when the assertion fails, that is when errors is
    // not empty.
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    ASSERT_TRUE(ws.reference().RefConfig() && ws.reference().AlignedData());
    EXPECT_EQ(f.report.front(), "@H..... GPS .....");
    EXPECT_TRUE(contains(f.report, "Consensus scaled to match average image size:"));
    expectCentroid(*ws.reference().RefConfig(), ws.data().MeanCentroidX(), ws.data().MeanCentroidY(),
        ws.data().MeanCsize(), "consensus");
    // The consensus ignores the adjustments; only the aligned specimens are shifted and scaled.
    for (const auto& a : *ws.reference().AlignedData())
        expectCentroid(*a, ws.data().MeanCentroidX() + 10, ws.data().MeanCentroidY() - 5, 1.5 * ws.data().MeanCsize(),
            "aligned " + a->ID());
    // the data are back in the coordinates of their file
    EXPECT_NEAR((*ws.data().Data())[3].GetXY(1)[0], firstLandmark[0], 1e-9);
    // Reading back landmark 1 of specimen 3 shows GPA worked on a copy or restored the file's
    // coordinates.
    EXPECT_NEAR((*ws.data().Data())[3].GetXY(1)[1], firstLandmark[1], 1e-9);
    // The reference bounds follow the consensus extents on at least these two sides.
    EXPECT_DOUBLE_EQ(ws.reference().RefBounds().XMin, ws.reference().RefConfig()->xMin());
    EXPECT_DOUBLE_EQ(ws.reference().RefBounds().YMax, ws.reference().RefConfig()->yMax());

    // After GPA the GPA action is off, the results actions are on and image adjustments can no
    // longer be changed.
    const TViewState& v = f.core->view();
    EXPECT_FALSE(v.actionEnabled(TAction::GPA));
    EXPECT_TRUE(v.actionEnabled(TAction::PlotConsensus));
    EXPECT_TRUE(v.actionEnabled(TAction::UnwarpImages));
    EXPECT_EQ(v.hint(TAction::UnwarpImages), "Unwarp images to the consensus configuration");
    EXPECT_FALSE(v.menuEnabled(TMenu::ImageAdjustments));
}

// Without photographs there is no pixel space to return to: the consensus stays centred on the
// origin with size 1, no scaling line is reported, unwarping stays off and the data themselves are
// left at size 1.
TEST(GPAWorkflow, WithoutImagesTheResultsStayNormalised)
{
    TAppFixture f;
    f.start();
    f.openData(f.write("plain.vek", VekText(5, 6)));
    f.core->GPAActionExecute();
    const TWorkspace& ws = f.core->workspace();
    ASSERT_TRUE(ws.reference().RefConfig());
    expectCentroid(*ws.reference().RefConfig(), 0, 0, 1, "consensus");
    EXPECT_FALSE(contains(f.report, "Consensus scaled to match average image size:"));
    EXPECT_FALSE(f.core->view().actionEnabled(TAction::UnwarpImages));
    EXPECT_NEAR((*ws.data().Data())[0].csize(), 1, 1e-12);
}

// Coincident landmarks give a zero centroid size; GPA must then fail with exactly one message and
// leave data, reference and action state as before the call, with the core no longer busy.
TEST(GPAWorkflow, AFailureLeavesTheWorkspaceAsItWas)
{
    TAppFixture f;
    f.start();
    // the third specimen's landmarks all coincide
    f.openData(f.write("bad.vek", VekText(2, 4) + "LM=4\n5 5\n5 5\n5 5\n5 5\n"));
    ASSERT_TRUE(f.core->workspace().data().Data());
    const Tcoords before = (*f.core->workspace().data().Data())[0].GetXY(2);
    f.core->GPAActionExecute();
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_FALSE(f.core->workspace().reference().RefConfig());
    EXPECT_FALSE(f.core->workspace().reference().AlignedData());
    EXPECT_EQ((*f.core->workspace().data().Data())[0].GetXY(2), before);
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::GPA));
    EXPECT_FALSE(f.core->busy());
}

// Target mode: the page is set before loading, and a scale of 2 with no shift is set after. Only
// the first configuration of the target file becomes the reference. After the fit the target is
// placed at the mean centroid with 2 × MeanCsize, while the aligned specimens keep MeanCsize,
// unlike GPA where the aligned specimens took the scale.
TEST(TargetWorkflow, ReadTheFirstTargetAndFitToIt)
{
    TAppFixture f;
    f.start();
    f.core->PageControlChange(TMode::Target);
    f.openData(kStudy);
    const TWorkspace& ws = f.core->workspace();
    // Zero shifts keep every expected centroid at the data's mean, so only the size checks show
    // the scale.
    ASSERT_FALSE(f.core->SetImageAdjustments("0", "0", "2"));
    f.report.clear();
    f.core->OpenTargetFile(kTargets);
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    ASSERT_TRUE(ws.reference().RefConfig());
    EXPECT_EQ(f.report,
        (std::vector<std::string> {"New target configuration, clearing any prior aligned specimens.",
            "Target data file: " + kTargets, "Only first of 3 target configs used as ref."}));
    EXPECT_EQ(ws.reference().RefConfig()->ID(), "deep ");
    EXPECT_EQ(f.core->view().label(TLabel::target_lab), "targets.vek");
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::ProcrustesFitTarget));
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::PlotTarget));
    // the bounds take in every data specimen
    for (const auto& s : *ws.data().Data()) {
        EXPECT_LE(ws.reference().RefBounds().XMin, s->xMin());
        EXPECT_GE(ws.reference().RefBounds().YMax, s->yMax());
    }

    // Cleared again so front() is the fit's own heading line.
    f.report.clear();
    f.core->ProcrustesFitTargetActionExecute();
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    ASSERT_TRUE(ws.reference().AlignedData());
    EXPECT_EQ(f.report.front(), "@H..... Alignment to target .....");
    EXPECT_TRUE(contains(f.report, "Reference (consensus config.) scaled to match average image size:"));
    expectCentroid(*ws.reference().RefConfig(), ws.data().MeanCentroidX(), ws.data().MeanCentroidY(),
        2 * ws.data().MeanCsize(), "target");
    for (const auto& a : *ws.reference().AlignedData())
        expectCentroid(*a, ws.data().MeanCentroidX(), ws.data().MeanCentroidY(), ws.data().MeanCsize(), "aligned");
    EXPECT_FALSE(f.core->view().actionEnabled(TAction::ProcrustesFitTarget));
    EXPECT_TRUE(f.core->view().actionEnabled(TAction::UnwarpImages));
    EXPECT_FALSE(f.core->view().menuEnabled(TMenu::ImageAdjustments));
}

// A target with 5 landmarks against data with 4 is one message naming both counts, and neither a
// reference nor aligned data is kept.
TEST(TargetWorkflow, ALandmarkCountMismatchKeepsNothing)
{
    TAppFixture f;
    f.start();
    f.core->PageControlChange(TMode::Target);
    f.writeImages(3);
    f.openData(f.write("d.vek", VekText(3, 4, true)));
    f.core->OpenTargetFile(f.write("t.vek", VekText(2, 5)));
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0], "Number of landmarks in target spec. (5)\nnot same as in data (4).");
    EXPECT_FALSE(f.core->workspace().reference().RefConfig());
    EXPECT_FALSE(f.core->workspace().reference().AlignedData());
}

// Opening with std::nullopt acts as cancelling the dialog: it drops the target and the aligned
// specimens and turns unwarping off.
TEST(TargetWorkflow, CancellingDiscardsTheTargetAndTheAlignedSpecimens)
{
    TAppFixture f;
    f.start();
    f.core->PageControlChange(TMode::Target);
    f.openData(kStudy);
    f.core->OpenTargetFile(kTargets);
    f.core->ProcrustesFitTargetActionExecute();
    ASSERT_TRUE(f.core->workspace().reference().AlignedData());
    f.core->OpenTargetFile(std::nullopt);
    EXPECT_FALSE(f.core->workspace().reference().RefConfig());
    EXPECT_FALSE(f.core->workspace().reference().AlignedData());
    EXPECT_FALSE(f.core->view().actionEnabled(TAction::UnwarpImages));
    // a fit started now has nothing to fit to and does nothing
    f.core->ProcrustesFitTargetActionExecute();
    EXPECT_TRUE(f.ui.errors.empty());
}

// The consensus and the aligned specimens are saved in two formats and read back; saving to an
// unsupported extension is refused without touching an existing file.
TEST(SavingResults, ConsensusAndAlignedFiles)
{
    TAppFixture f;
    f.start();
    f.openData(kStudy);
    f.core->GPAActionExecute();
    // Marking the aligned data unsaved makes the flag's change by the save visible.
    TCoreTestAccess::setAlignedSaved(*f.core, false);

    f.core->SaveConsensusAs(f.path("cons.vek"));
    f.core->SaveAlignedAs(f.path("aligned.QMX"));
    EXPECT_TRUE(f.ui.errors.empty());
    EXPECT_TRUE(f.core->workspace().reference().AlignedSaved());

    // both read back as data
    for (const char* name : {"cons.vek", "aligned.QMX"}) {
        TAppFixture g;
        g.start();
        // A saved consensus is a single configuration, which the study check below needs two of in
        // Consensus mode, so each file is read back in Target mode.
        g.core->ModeChangeMenu(TMode::Target); // a single configuration is data too on this page
        g.openData(f.path(name));
        EXPECT_TRUE(g.ui.errors.empty()) << name << ": " << (g.ui.errors.empty() ? "" : g.ui.errors[0]);
        EXPECT_EQ(g.core->workspace().data().nLM(), 16) << name;
    }

    // Reset so the failing save can be seen to leave the flag false.
    TCoreTestAccess::setAlignedSaved(*f.core, false);
    const std::string keep = f.write("aligned.txt", "precious\n");
    f.core->SaveAlignedAs(keep);
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0], "Unsupported file type");
    EXPECT_FALSE(f.core->workspace().reference().AlignedSaved());
    std::ifstream in(keep);
    std::string content;
    std::getline(in, content);
    // The file already at the refused path keeps its first line.
    EXPECT_EQ(content, "precious");
}

// Before any GPA there are no aligned specimens: the command is not usable, the save reports
// Failed and writes no file.
TEST(SavingResults, SavingAlignedNeedsAlignedSpecimens)
{
    TAppFixture f;
    f.start();
    f.openData(kStudy);
    EXPECT_FALSE(f.core->view().usable(TCommand::SaveAligned));
    EXPECT_EQ(f.core->SaveAlignedAs(f.path("aligned.vek")), TOutcome::Failed);
    EXPECT_FALSE(std::filesystem::exists(f.path("aligned.vek")));
}

// On the Targets page, estimates read from a file of 2 targets against 5 data specimens are saved
// alone; of the three names only .txt is refused, giving the single message.
TEST(SavingResults, EstimatedConfigurationsAlone)
{
    TAppFixture f;
    f.start();
    f.core->PageControlChange(TMode::Targets);
    f.openData(f.write("d.vek", VekText(5, 4)));
    f.core->OpenEstimatesFile(f.write("t.vek", VekText(2, 4)));
    ASSERT_TRUE(f.core->view().usable(TCommand::SaveEstimatedConfigs));
    for (const char* name : {"e.vek", "e.QMX", "e.txt"}) {
        f.core->SaveEstimatedConfigsAs(f.path(name));
    }
    EXPECT_EQ(f.ui.errors, std::vector<std::string>({"Unsupported file type"}));
    EXPECT_FALSE(std::filesystem::exists(f.path("e.txt")));
    // exactly the targets, fewer than the specimens
    std::ifstream in(f.path("e.vek"));
    std::vector<std::string> headers;
    // rfind(prefix, 0) == 0 is a prefix test, so only header lines starting with "LM=" are
    // counted.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("LM=", 0) == 0)
            headers.push_back(line);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_NE(headers[1].find("Estimated target-2"), std::string::npos) << headers[1];
    std::ifstream qmx(f.path("e.QMX"));
    std::string first;
    std::getline(qmx, first);
    EXPECT_EQ(first, "\"Estimated data from Vekora, version 2.06");
}

// Settings given at start set the consensus radius to 9. A reset replaces the option set with a
// new object holding defaults (radius 3, arrow width 1) and removes its section from the settings.
// before is only compared as an address after the reset, never read.
TEST(PlotOptions, DefaultsGiveTheWindowAFreshSetAndEraseItsSection)
{
    TAppFixture f;
    f.start("[PlotConsensusOp]\nRadius=9\nArrowWidth=4\n");
    const TOptions* before = f.core->editPlotOptions(TPlotOptionsKind::Consensus);
    ASSERT_EQ(before->radius, 9);
    f.core->ResetPlotOptions(TPlotOptionsKind::Consensus);
    const auto* now = dynamic_cast<const TOptionsConsen*>(f.core->workspace().ConsensusPlotOptions());
    ASSERT_TRUE(now);
    EXPECT_NE(static_cast<const TOptions*>(now), before);
    EXPECT_EQ(now->radius, 3);
    EXPECT_EQ(now->ArrowWidth, 1);
    EXPECT_EQ(f.core->settings()->ReadString("PlotConsensusOp", "Radius", "none"), "none");
    // the other sets keep theirs
    EXPECT_EQ(f.core->workspace().SpecimenPlotOptions()->name, "PlotSpecimensOp");
}

// The Target page offers opening a target before any data; an empty file gives one message naming
// its path and sets no reference.
TEST(TargetWorkflow, AnEmptyTargetFileIsAMessageEvenBeforeAnyData)
{
    TAppFixture f;
    f.start();
    f.core->PageControlChange(TMode::Target); // "Target config. ..." is enabled before any data
    f.core->OpenTargetFile(f.write("empty.vek", ""));
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0], "No target configuration in " + f.path("empty.vek"));
    EXPECT_FALSE(f.core->workspace().reference().RefConfig());
}
