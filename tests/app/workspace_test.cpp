/*
 * Checks the application core's state at start-up, when loading data, when switching page or mode,
 * and at closing. Start-up writes program entries to the settings file and reads options from it;
 * loading either accepts a file and sets labels, actions, image sizes and landmark selection, or
 * refuses it with one message and resets those. A page change discards data and writes a report
 * heading. At closing, quit questions name the unsaved results in order, and option sets and the
 * decimal character are written back to the settings. Each case starts a fresh TAppFixture.
 */
#include "apptestutil.h"
#include "imaging/pictures.h"
#include "model/specimen.h"
#include "plot/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace vek;

namespace {
// Shorthand for asking the fixture's view whether an action is enabled.
bool enabled(const TAppFixture& f, TAction a) { return f.core->view().actionEnabled(a); }
} // namespace

// Start-up writes its program entries to the Prog section. At start only the action with index 0
// is enabled, the mode is Consensus, the size factor is 1, every saved flag is true and the report
// is empty.
TEST(Startup, WritesProgEntriesAndSetsTheStartState)
{
    TAppFixture f;
    f.start();
    const TIniFile ini(f.settingsPath());
    EXPECT_EQ(ini.ReadString("Prog", "ProgName", ""), "Vekora");
    EXPECT_EQ(ini.ReadString("Prog", "ProgVersion", ""), "2.06");
    EXPECT_EQ(ini.ReadString("Prog", "CopyYear", ""), "2021");
    EXPECT_EQ(ini.ReadString("Prog", "Bits", ""), "64 bits");
    EXPECT_EQ(f.core->view().caption, "Vekora ver. 2.06");
    // Loops over every action index; the caption table only labels a failure.
    for (int a = 0; a < kActionCount; ++a)
        EXPECT_EQ(enabled(f, static_cast<TAction>(a)), a == 0) << ActionCaptions[static_cast<std::size_t>(a)];
    EXPECT_FALSE(f.core->view().controlEnabled(TControl::EstimateImagesBtn));
    EXPECT_TRUE(f.core->view().menuEnabled(TMenu::ImageAdjustments));
    EXPECT_EQ(f.core->workspace().Mode(), TMode::Consensus);
    EXPECT_DOUBLE_EQ(f.core->workspace().SizeFactor(), 1);
    EXPECT_TRUE(f.core->workspace().reference().AlignedSaved() && f.core->workspace().images().UnwarpedSaved()
        && f.core->workspace().estimates().EstimatesSaved());
    EXPECT_TRUE(f.report.empty()); // no mode heading at start-up
    ASSERT_TRUE(f.core->workspace().ConsensusPlotOptions());
    EXPECT_EQ(f.core->workspace().ConsensusPlotOptions()->name, "PlotConsensusOp");
    EXPECT_EQ(f.core->workspace().EstimConfigsPlotOptions()->name, "PlotEstimatedConfigs");
}

// Only "," selects a comma; "." and any other stored value, including ";" and an empty one, give
// '.'.
TEST(Startup, DecimalCharacterFromTheSettings)
{
    struct Case {
        const char* stored;
        char expected;
    };
    for (const Case& c : {Case {",", ','}, Case {".", '.'}, Case {";", '.'}, Case {"", '.'}}) {
        TAppFixture f;
        f.start(std::string("[Config]\nDecimalChar=") + c.stored + "\n");
        EXPECT_EQ(f.core->decimalChar(), c.expected) << '"' << c.stored << '"';
    }
}

// A value that does not parse as an integer gives one message quoting it, and that option set
// falls back to its default radius of 3.
TEST(Startup, ASettingThatDoesNotConvertGivesDefaultsAndAMessage)
{
    TAppFixture f;
    f.start("[PlotAverageOp]\nRadius=big\n");
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_NE(f.ui.errors[0].find("'big' is not a valid integer value"), std::string::npos);
    EXPECT_EQ(f.core->workspace().AveragePlotOptions()->radius, 3);
}

// Loading the example study: 12 specimens of 16 landmarks with 800 × 600 photographs. The report
// holds a load line, a file line, one image size line per specimen, the count and a blank line.
// The data directory, with a trailing slash, is also stored in the settings.
TEST(DataLoading, LoadsTheExampleStudy)
{
    TAppFixture f;
    f.start();
    const std::string file = std::string(VEKORA_EXAMPLES) + "/study.vek";
    f.openData(file);
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    const TWorkspace& ws = f.core->workspace();
    ASSERT_TRUE(ws.data().Data());
    EXPECT_EQ(ws.data().nSpec(), 12);
    EXPECT_EQ(ws.data().nLM(), 16);
    EXPECT_TRUE(ws.data().Data()->AnyImages());
    std::vector<std::string> expected {"Load data file: " + file, "Data file: " + file};
    expected.insert(expected.end(), 12, "Image size = 800x600");
    expected.insert(expected.end(), {"There are 12 specimens", " "});
    EXPECT_EQ(f.report, expected);
    EXPECT_DOUBLE_EQ(ws.data().AveImageWidth(), 800);
    EXPECT_DOUBLE_EQ(ws.data().AveImageHeight(), 600);
    EXPECT_EQ(f.core->view().label(TLabel::Data_lab), "study.vek");
    EXPECT_TRUE(enabled(f, TAction::GPA));
    EXPECT_TRUE(enabled(f, TAction::PlotData));
    EXPECT_FALSE(enabled(f, TAction::UnwarpImages));
    // With 16 landmarks bit 16 is set and bit 17 is clear.
    EXPECT_TRUE(ws.data().SelectedLM().test(16));
    EXPECT_FALSE(ws.data().SelectedLM().test(17));
    EXPECT_EQ(ws.data().DataDir(), std::string(VEKORA_EXAMPLES) + "/");
    EXPECT_EQ(TIniFile(f.settingsPath()).ReadString("Files", "Directory", ""), std::string(VEKORA_EXAMPLES) + "/");
    // the data-file scale is recorded with each specimen
    const TSpecimen& s = (*ws.data().Data())[0];
    // At load the original size and scale kept with each specimen match the file; the scale 0.05
    // comes from the study file.
    EXPECT_DOUBLE_EQ(s.OrigCsize(), s.csize());
    EXPECT_DOUBLE_EQ(s.OrigScale(), 0.05);
    double mean = 0;
    for (const auto& sp : *ws.data().Data())
        mean += sp->csize();
    // MeanCsize is the plain mean of the 12 centroid sizes.
    EXPECT_NEAR(ws.data().MeanCsize(), mean / 12, 1e-9);
}

// The results not saved, as the questions before new data or another mode
// name them; a result saved is no longer named, and a change discards them.
TEST(DataLoading, TheResultsNotSavedAreNamed)
{
    // UnsavedResults joins the unsaved results in a fixed order into one phrase, capitalising the
    // first.
    TAppFixture f;
    f.start();
    f.openData(f.write("a.vek", VekText(3, 4)));
    ASSERT_EQ(f.core->GPAActionExecute(), TOutcome::Done);
    TCoreTestAccess::setAlignedSaved(*f.core, false); // as after an unwarp run
    TCoreTestAccess::setUnwarpedSaved(*f.core, false);
    // An empty picture list is enough for unwarped images to count as present.
    TCoreTestAccess::setUnwarpedPictures(*f.core, std::make_unique<TPicturesList>());
    EXPECT_EQ(f.core->UnsavedResults(), "Consensus, aligned data and unwarped images");

    // Saving the consensus removes it from the phrase; the page change then discards the rest, so
    // nothing is named and quitting asks nothing.
    ASSERT_EQ(f.core->SaveConsensusAs(f.path("cons.vek")), TOutcome::Done);
    EXPECT_EQ(f.core->UnsavedResults(), "Aligned data and unwarped images");
    EXPECT_EQ(f.core->PageControlChange(TMode::Target), TOutcome::Done);
    const TWorkspace& ws = f.core->workspace();
    EXPECT_FALSE(ws.reference().AlignedData() || ws.images().UnwarpedPictures());
    EXPECT_EQ(f.core->UnsavedResults(), "");
    EXPECT_TRUE(f.core->QuitQuestions().empty());
}

// Each refused file gives exactly one message, leaves no non-empty data, resets the data label,
// disables GPA and plotting, and leaves the core not busy. The extension is upper-cased in its
// message, and the line number in the LM= case counts from 1.
TEST(DataLoading, RefusedData)
{
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"one.vek", VekText(1, 4), "Need at least two specimens"},
        {"two.vek", VekText(3, 2), "Need at least three landmarks"},
        {"empty.vek", "", "Need at least two specimens"},
        {"data.txt", VekText(3, 4), "Unknown file extension: .TXT"},
        {"d3.vek", "LM3=3\n1 2 3\n4 5 6\n7 8 9\nLM3=3\n1 2 3\n4 5 6\n7 8 8\n",
            "Error in file,\nprogram not yet ready for 3D data"},
        {"bad.vek", "LM=3\n1 2\n3 4 5\n6 7\n", "Error in reading coordinates: 3 4 5"},
        {"lm.vek", "LM=3\n1 2\n3 4\n5 6\nLM=\n", "Reading stopped at line 5:\nLM= without a valid count"},
    };
    // A fresh fixture per case, so one refusal cannot affect the next.
    for (const Case& c : cases) {
        TAppFixture f;
        f.start();
        f.openData(f.write(c.name, c.text));
        ASSERT_EQ(f.ui.errors.size(), 1u) << c.name;
        EXPECT_EQ(f.ui.errors[0], c.message) << c.name;
        EXPECT_FALSE(f.core->workspace().data().Data() && !f.core->workspace().data().Data()->empty()) << c.name;
        EXPECT_EQ(f.core->view().label(TLabel::Data_lab), "<-select file") << c.name;
        EXPECT_FALSE(enabled(f, TAction::GPA)) << c.name;
        EXPECT_FALSE(enabled(f, TAction::PlotData)) << c.name;
        EXPECT_FALSE(f.core->busy());
    }
}

// Photographs are measured as each specimen is read. Two 64 × 48 images are written; a specimen
// without one adds zero width to the average.
TEST(DataLoading, ImagesAreMeasuredAndAMissingOneStopsTheLoad)
{
    TAppFixture f;
    f.start();
    f.writeImages(2);
    // the third specimen has none; all three count in the mean size
    f.openData(f.write("d.vek", VekText(2, 4, true) + "LM=4\n1 2\n3 4\n5 6\n7 9\n"));
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    // Three specimens, two 64 pixels wide: (64 + 64 + 0) / 3 ≈ 42.67.
    EXPECT_DOUBLE_EQ(f.core->workspace().data().AveImageWidth(), 64.0 * 2 / 3);
    EXPECT_TRUE(f.core->workspace().data().Data()->AnyImages());

    // specimen by specimen: the photographs before a 3-D specimen are measured
    f.report.clear();
    // The 3-D specimen stops the load only after the two photographs before it are measured, hence
    // exactly two size lines.
    f.openData(f.write("d3.vek", VekText(2, 4, true) + "LM3=4\n1 2 3\n3 4 5\n5 6 7\n7 9 1\n"));
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0], "Error in file,\nprogram not yet ready for 3D data");
    EXPECT_EQ(std::count(f.report.begin(), f.report.end(), "Image size = 64x48"), 2);
    f.ui.errors.clear();

    // A named photograph that is missing stops the load; the data loaded before are gone and the
    // label is reset.
    f.openData(f.write("e.vek", VekText(3, 4, true))); // img2.png is missing
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_NE(f.ui.errors[0].find("img2.png"), std::string::npos) << f.ui.errors[0];
    EXPECT_FALSE(f.core->workspace().data().Data());
    EXPECT_EQ(f.core->view().label(TLabel::Data_lab), "<-select file");
}

// Only the start of the message is fixed; what follows is not checked.
TEST(DataLoading, ANonexistentFileIsAMessage)
{
    TAppFixture f;
    f.start();
    f.openData(f.path("nowhere.vek"));
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0].rfind("Cannot open file ", 0), 0u) << f.ui.errors[0];
}

// In Target mode a single specimen is accepted, its file is shown on the reference page's label,
// and opening a target is enabled.
TEST(DataLoading, OneSpecimenIsAcceptedWhenTheModesMenuIsNotConsensus)
{
    TAppFixture f;
    f.start();
    f.core->ModeChangeMenu(TMode::Target);
    f.openData(f.write("one.vek", VekText(1, 4)));
    EXPECT_TRUE(f.ui.errors.empty());
    ASSERT_TRUE(f.core->workspace().data().Data());
    EXPECT_EQ(f.core->view().label(TLabel::data_lab_ref), "one.vek");
    EXPECT_TRUE(enabled(f, TAction::OpenTarget));
}

// A file refused for too few landmarks resets the labels of all three pages, not only the current
// one.
TEST(DataLoading, TwoLandmarksResetEveryPageLabel)
{
    TAppFixture f;
    f.start();
    f.core->PageControlChange(TMode::Targets);
    f.openData(f.write("two.vek", VekText(3, 2)));
    for (TLabel l : {TLabel::Data_lab, TLabel::data_lab_ref, TLabel::data_lab_estimates})
        EXPECT_EQ(f.core->view().label(l), "<-select file");
}

// On the Targets page the label and the estimates action follow any load; the image estimation
// button is enabled only when the data name photographs.
TEST(DataLoading, TargetsPageEnablesEstimationOnlyWithImages)
{
    for (bool images : {false, true}) {
        TAppFixture f;
        f.start();
        f.writeImages(3);
        f.core->PageControlChange(TMode::Targets);
        f.openData(f.write("d.vek", VekText(3, 4, images)));
        EXPECT_EQ(f.core->view().label(TLabel::data_lab_estimates), "d.vek");
        EXPECT_TRUE(enabled(f, TAction::OpenEstimates));
        EXPECT_EQ(f.core->view().controlEnabled(TControl::EstimateImagesBtn), images);
    }
}

// A file of 300 landmarks loads, but at most 255 are selected.
TEST(DataLoading, MoreThan255LandmarksSelectsTheFirst255)
{
    TAppFixture f;
    f.start();
    f.openData(f.write("big.vek", VekText(2, 300)));
    ASSERT_TRUE(f.core->workspace().data().Data());
    EXPECT_EQ(f.core->workspace().data().SelectedLM().count(), 255u);
}

// A size factor set before loading scales the mean size read from the file: a read mean of 10
// gives 15.
TEST(DataLoading, SizeFactorScalesTheMeanSizeAtLoad)
{
    TAppFixture f;
    f.start();
    ASSERT_FALSE(f.core->SetImageAdjustments("0", "0", "1.5"));
    f.openData(f.write("d.vek", VekText(3, 4)));
    EXPECT_NEAR(f.core->workspace().data().MeanCsize(), f.core->workspace().data().ReadMeanCsize() * 1.5, 1e-12);
}

// A stray line without "=" gives one message but does not stop the load; the third specimen ends
// up with ID " ".
TEST(DataLoading, ReaderMessagesThatDoNotStopReachTheUser)
{
    TAppFixture f;
    f.start();
    f.openData(f.write("d.vek", VekText(3, 4) + "ID=A\nstray line\n"));
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0], "Error in input file, \"=\" not found");
    ASSERT_TRUE(f.core->workspace().data().Data());
    EXPECT_EQ((*f.core->workspace().data().Data())[2].ID(), " "); // the stray line repeats ID= with nothing
}

// A page change discards the data, writes a blank line, the mode heading and a blank line, and
// enables only the new page's menu, leaving the Modes menu as it was. Choosing from the Modes menu
// writes a "Mode =" line before the heading and sets both the workspace mode and the menu.
TEST(Modes, PageChangeDiscardsDataAndWritesTheHeading)
{
    TAppFixture f;
    f.start();
    f.openData(f.write("d.vek", VekText(3, 4)));
    f.report.clear();
    f.core->PageControlChange(TMode::Target);
    EXPECT_FALSE(f.core->workspace().data().Data());
    EXPECT_EQ(f.report, (std::vector<std::string> {" ", "@H..... Fit to target mode .....", " "}));
    EXPECT_EQ(f.core->view().label(TLabel::target_lab), "<- select target config.");
    EXPECT_TRUE(enabled(f, TAction::OpenTarget));
    EXPECT_FALSE(enabled(f, TAction::PlotData));
    EXPECT_FALSE(f.core->view().controlEnabled(TControl::ProcrustesFitRefBtn));
    EXPECT_TRUE(f.core->view().menuEnabled(TMenu::ActionsTarget));
    EXPECT_FALSE(f.core->view().menuEnabled(TMenu::ActionsConsensus));
    EXPECT_EQ(f.core->view().modesMenu, TMode::Consensus); // picking a page leaves the Modes menu as it was

    f.report.clear();
    f.core->ModeChangeMenu(TMode::Targets);
    EXPECT_EQ(f.report,
        (std::vector<std::string> {
            "Mode = unwarp to target configurations", " ", "@H..... Fit to multiple targets mode .....", " "}));
    EXPECT_EQ(f.core->workspace().Mode(), TMode::Targets);
    EXPECT_EQ(f.core->view().modesMenu, TMode::Targets);
}

// Unsaved aligned data and unsaved estimates give separate questions, in that order; unsaved
// unwarped images are only named inside the aligned question. When nothing is asked the window
// closes: the close query drops the specimen option set, a decimal comma chosen afterwards is
// still written, and the option sets are saved with their defaults.
TEST(Shutdown, QuestionsInOrderAndOptionSetsSaved)
{
    struct Case {
        bool aligned, unwarped, estimates;
        std::vector<std::string> questions;
    };
    const std::string q1 = "Aligned data\nnot saved, quit anyway?";
    const std::string q1u = "Aligned data and unwarped images\nnot saved, quit anyway?";
    const std::string q2 = "Estimated data and images\nnot saved, quit anyway?";
    // Each row gives the aligned, unwarped and estimates saved flags and the questions expected
    // for them.
    const Case cases[] = {
        {true, true, true, {}}, {false, false, true, {q1u}}, {false, true, false, {q1, q2}},
        {false, false, false, {q1u, q2}}, {true, false, true, {}}, // unwarped images alone ask nothing
    };
    for (const Case& c : cases) {
        TAppFixture f;
        f.start();
        TCoreTestAccess::setAlignedSaved(*f.core, c.aligned);
        TCoreTestAccess::setUnwarpedSaved(*f.core, c.unwarped);
        TCoreTestAccess::setEstimatesSaved(*f.core, c.estimates);
        EXPECT_EQ(f.core->QuitQuestions(), c.questions);
        const bool closes = c.questions.empty();
        if (closes) {
            EXPECT_TRUE(f.core->FormCloseQuery());
            EXPECT_FALSE(f.core->workspace().SpecimenPlotOptions());
            f.core->DecimalMenuCommaClick();
            f.core->FormClose();
            const TIniFile ini(f.settingsPath());
            EXPECT_EQ(ini.ReadString("Config", "DecimalChar", ""), ",");
            EXPECT_EQ(ini.ReadString("PlotConsensusOp", "ArrowStyle", ""), "1");
            EXPECT_EQ(ini.ReadString("PlotEstimatedConfigs", "Radius", ""), "3");
        }
    }
}

// An unsaved average image joins the aligned question when there is one, and otherwise gets its
// own.
TEST(Closing, TheQuestionNamesAnAverageNotSaved)
{
    TAppFixture f;
    f.start();
    TCoreTestAccess::setAverageBitmap(*f.core, std::make_unique<QImage>(4, 4, QImage::Format_RGB888));
    TCoreTestAccess::setAverageSaved(*f.core, false);
    TCoreTestAccess::setAlignedSaved(*f.core, false);
    TCoreTestAccess::setUnwarpedSaved(*f.core, false);
    EXPECT_EQ(f.core->QuitQuestions(),
        std::vector<std::string> {"Aligned data, unwarped images and average image\nnot saved, quit anyway?"});
    TCoreTestAccess::setAlignedSaved(*f.core, true);
    EXPECT_EQ(f.core->QuitQuestions(), std::vector<std::string> {"Average image\nnot saved, quit anyway?"});
}

// A plain file placed where the settings folder was makes writing at close fail with one message
// starting with the fixed text.
TEST(Closing, SettingsThatCannotBeKeptAreOneMessage)
{
    TAppFixture f;
    f.start();
    ASSERT_TRUE(f.ui.errors.empty());
    // a plain file takes the settings folder's place: nothing can be written there
    const std::filesystem::path folder = std::filesystem::path(f.settingsPath()).parent_path();
    // The real folder is kept under another name, and the plain file takes its path.
    std::filesystem::rename(folder, folder.string() + ".moved");
    std::ofstream(folder) << "x";
    ASSERT_TRUE(f.core->FormCloseQuery());
    f.core->FormClose();
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0].rfind("Cannot write the settings file", 0), 0u) << f.ui.errors[0];
}

// A matrix file gives 3 landmarks from 6 values per row and 2 specimens; the names in the rows are
// not taken as photographs. A file with the extension in lower case but vek content is refused
// with its own message, and the data loaded before are discarded.
TEST(DataLoading, MatrixFilesToo)
{
    TAppFixture f;
    f.start();
    f.openData(f.write("wings.QMX",
        "\" aligned wings\n1 2B 6 0\nwing01.jpg 1.0 2.0 3.0 4.0 5.0 6.5\n"
        "wing02.jpg 1.1 2.1 3.1 4.1 5.1 6.1\n"));
    ASSERT_TRUE(f.ui.errors.empty()) << f.ui.errors[0];
    ASSERT_TRUE(f.core->workspace().data().Data());
    EXPECT_EQ(f.core->workspace().data().nLM(), 3);
    EXPECT_EQ(f.core->workspace().data().nSpec(), 2);
    EXPECT_FALSE(f.core->workspace().data().Data()->AnyImages());
    EXPECT_DOUBLE_EQ(
        (*f.core->workspace().data().Data())[0].OrigCsize(), (*f.core->workspace().data().Data())[0].csize());
    EXPECT_EQ(f.core->view().label(TLabel::Data_lab), "wings.QMX");

    f.openData(f.write("bad.qmx", "LM=3\n"));
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0], "Wrong format, perhaps this is a vek file?");
    EXPECT_FALSE(f.core->workspace().data().Data());
}
