/*
 * Drives the application core through sequences of user actions and checks the outcome of each,
 * along with how many error messages the scripted user interface has collected and that the core
 * is idle afterwards. runSteps runs a list of TStep in order on one fixture, so each step works on
 * the workspace the earlier steps left behind. Other tests check two things. First, settings that
 * cannot be read or written make start and close fail. Second, while a data load reports progress,
 * every other action is refused and the view offers nothing usable.
 */
#include "apptestutil.h"

#include "imaging/pictures.h"
#include "model/specimen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace vek;

namespace {

// Gives EXPECT_EQ readable text, so a failure prints "Failed" against "Done" instead of a raw enum
// value.
const char* name(TOutcome o)
{
    switch (o) {
    case TOutcome::Done:
        return "Done";
    case TOutcome::Cancelled:
        return "Cancelled";
    case TOutcome::Failed:
        return "Failed";
    case TOutcome::Stopped:
        return "Stopped";
    case TOutcome::Running:
        return "Running";
    }
    // Reached only for a value that matches none of the listed cases.
    return "?";
}

// One action after the other on the same workspace, each with the outcome
// it must have and the number of messages shown so far.
struct TStep {
    // Label streamed after every failed expectation, to tell which step broke.
    const char* what;
    std::function<TOutcome()> run;
    TOutcome expected;
    // Running total of messages in f.ui.errors after this step, not the number the step adds. For
    // example, a step expecting 3 after one expecting 2 must add exactly one message.
    std::size_t errors;
};

void runSteps(const TAppFixture& f, const std::vector<TStep>& steps)
{
    for (const TStep& s : steps) {
        // Both sides go through name() and compare as strings, so a mismatch shows both outcome
        // names.
        EXPECT_EQ(name(s.run()), std::string(name(s.expected))) << s.what;
        EXPECT_EQ(f.ui.errors.size(), s.errors) << s.what;
        // Every step, whether it succeeded, failed or was cancelled, must leave the core idle.
        EXPECT_FALSE(f.core->busy()) << s.what;
    }
}

} // namespace

TEST(Outcomes, ConsensusAndImagePages)
{
    TAppFixture f;
    f.start();
    f.writeImages(3);
    TVekoraCore& c = *f.core;
    auto open = [&](const std::string& file) { return c.OpenDataFile(file); };
    // The counts show which failures report a message. GPA without data fails silently (0), while
    // a one-specimen file and a missing file each add one (1, 2). The stray line adds a message
    // (3) even though the load is Done.
    runSteps(f,
        {
            {"GPA without data", [&] { return c.GPAActionExecute(); }, TOutcome::Failed, 0},
            {"one specimen", [&] { return open(f.write("one.vek", VekText(1, 4))); }, TOutcome::Failed, 1},
            {"no such file", [&] { return open(f.path("missing.vek")); }, TOutcome::Failed, 2},
            // a message that does not stop the load
            {"stray line", [&] { return open(f.write("d.vek", VekText(3, 4, true) + "ID=A\nstray line\n")); },
                TOutcome::Done, 3},
            {"average before unwarping", [&] { return c.AverageImagesActionExecute(); }, TOutcome::Failed, 3},
            {"GPA", [&] { return c.GPAActionExecute(); }, TOutcome::Done, 3},
            {"aligned as text", [&] { return c.SaveAlignedAs(f.path("a.txt")); }, TOutcome::Failed, 4},
            {"aligned", [&] { return c.SaveAlignedAs(f.path("a.vek")); }, TOutcome::Done, 4},
            {"unwarp", [&] { return c.UnwarpImagesActionExecute({}); }, TOutcome::Done, 4},
            {"unwarped as xyz", [&] { return c.SaveAllUnwarpedAs(f.path("u.xyz")); }, TOutcome::Failed, 5},
            {"average", [&] { return c.AverageImagesActionExecute(); }, TOutcome::Done, 5},
            {"average image",
                [&] { return c.SaveImageAs(*c.workspace().images().AverageBitmap(), f.path("average.png")); },
                TOutcome::Done, 5},
            {"page change", [&] { return c.PageControlChange(TMode::Target); }, TOutcome::Done, 5},
            {"target dialog cancelled", [&] { return c.OpenTargetFile(std::nullopt); }, TOutcome::Cancelled, 5},
        });
}

TEST(Outcomes, TargetAndTargetsPages)
{
    TAppFixture f;
    f.start();
    f.writeImages(3);
    TVekoraCore& c = *f.core;
    // The same 4-landmark file serves as data and then as a valid target.
    const std::string data = f.write("d.vek", VekText(3, 4, true));
    // Five landmarks do not match the data's four, so using this file as the target or the targets
    // is refused.
    const std::string five = f.write("five.vek", VekText(2, 5));
    // Two valid 4-landmark targets followed by a line the reader reports but does not stop on.
    const std::string targets = f.write("t.vek", VekText(2, 4) + "ID=A\nstray line\n");
    runSteps(f,
        {
            {"page", [&] { return c.PageControlChange(TMode::Target); }, TOutcome::Done, 0},
            {"data", [&] { return c.OpenDataFile(data); }, TOutcome::Done, 0},
            {"fit without a target", [&] { return c.ProcrustesFitTargetActionExecute(); }, TOutcome::Failed, 0},
            {"target of five landmarks", [&] { return c.OpenTargetFile(five); }, TOutcome::Failed, 1},
            {"target", [&] { return c.OpenTargetFile(data); }, TOutcome::Done, 1},
            {"fit", [&] { return c.ProcrustesFitTargetActionExecute(); }, TOutcome::Done, 1},
            {"Modes menu", [&] { return c.ModeChangeMenu(TMode::Targets); }, TOutcome::Done, 1},
            {"data again", [&] { return c.OpenDataFile(data); }, TOutcome::Done, 1},
            {"estimation without targets", [&] { return c.EstimateImagesActionExecute(); }, TOutcome::Failed, 1},
            // a message that does not stop the read, as for the data
            {"targets with a stray line", [&] { return c.OpenEstimatesFile(targets); }, TOutcome::Done, 2},
            {"estimation", [&] { return c.EstimateImagesActionExecute(); }, TOutcome::Done, 2},
            {"estimates",
                [&] {
                    return c.SaveEstimatesAs({f.path("est.vek"), "est.png", 0});
                },
                TOutcome::Done, 2},
            {"targets of five landmarks", [&] { return c.OpenEstimatesFile(five); }, TOutcome::Failed, 3},
        });
    // the refused targets are not kept: the targets before them stay, with
    // their estimated images
    ASSERT_TRUE(c.workspace().estimates().EstimatedConfigsData());
    // Equal counts mean the earlier targets and their estimated images are still paired after the
    // refused file.
    EXPECT_EQ(c.workspace().estimates().EstimatedConfigsData()->Count(),
        c.workspace().estimates().EstimatedPictures()->Count());
}

TEST(Outcomes, SettingsThatCannotBeKeptFailStartAndClose)
{
    TAppFixture f;
    // A non-numeric Radius makes start report exactly one message.
    f.start("[PlotAverageOp]\nRadius=big\n");
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.core->FormCreate({}), TOutcome::Done); // in memory, nothing to convert
    ASSERT_TRUE(f.core->FormCloseQuery());
    EXPECT_EQ(f.core->FormClose(), TOutcome::Done);

    TAppFixture g;
    g.write("settings/Vekora.ini", "[PlotAverageOp]\nRadius=big\n");
    // This core is built directly rather than through start(), so FormCreate reads the file named
    // in s.settingsFile and fails on the bad value.
    g.core = std::make_unique<TVekoraCore>(g.ui);
    TStartup s;
    s.settingsFile = g.settingsPath();
    EXPECT_EQ(g.core->FormCreate(s), TOutcome::Failed);
    // a plain file takes the settings folder's place: nothing can be written there
    const std::filesystem::path folder = std::filesystem::path(g.settingsPath()).parent_path();
    // Moving the folder aside frees its path for the plain file written next.
    std::filesystem::rename(folder, folder.string() + ".moved");
    std::ofstream(folder) << "x";
    ASSERT_TRUE(g.core->FormCloseQuery());
    EXPECT_EQ(g.core->FormClose(), TOutcome::Failed);
}

TEST(Outcomes, NothingStartsWhileAnActionRuns)
{
    // A user interface that starts other actions whenever the running one
    // says how far it is, and looks at what the window may use.
    TScriptedMessages ui;
    TVekoraCore core(ui);
    core.FormCreate({});
    std::vector<TOutcome> refused;
    bool anythingUsable = false;
    // Called from inside OpenDataFile each time it reports progress. Each call records what the
    // view allows at that moment and three attempts to start other actions.
    ui.onProgress = [&] {
        const TViewState& v = core.view();
        anythingUsable = anythingUsable || v.usable(TAction::OpenData) || v.usable(TMenu::ImageAdjustments)
            || v.modesUsable() || v.usable(TCommand::SaveConsensus);
        refused.push_back(core.GPAActionExecute());
        refused.push_back(core.PageControlChange(TMode::Targets));
        refused.push_back(core.DecimalMenuCommaClick());
    };
    EXPECT_EQ(core.OpenDataFile(std::string(VEKORA_EXAMPLES) + "/study.vek"), TOutcome::Done);
    ui.onProgress = nullptr;
    // Without at least one progress call, all_of over an empty vector would pass trivially.
    ASSERT_FALSE(refused.empty());
    EXPECT_TRUE(std::all_of(refused.begin(), refused.end(), [](TOutcome o) { return o == TOutcome::Failed; }));
    EXPECT_FALSE(anythingUsable);
    // The refused page change and decimal-comma click left the mode and the decimal character
    // unchanged.
    EXPECT_EQ(core.workspace().Mode(), TMode::Consensus);
    EXPECT_EQ(core.decimalChar(), '.');

    // once it is done: the next step, and the data plot
    const TViewState& v = core.view();
    EXPECT_TRUE(v.usable(TAction::GPA));
    EXPECT_TRUE(v.usable(TAction::PlotData));
    EXPECT_FALSE(v.usable(TCommand::SaveConsensus));
    // On failure, prints the latest message the UI received.
    EXPECT_EQ(core.GPAActionExecute(), TOutcome::Done) << (ui.errors.empty() ? "" : ui.errors.back());
    EXPECT_TRUE(v.usable(TCommand::SaveConsensus));
    EXPECT_TRUE(v.usable(TCommand::SaveAligned));
    EXPECT_FALSE(v.usable(TCommand::SaveAllUnwarped));
    EXPECT_FALSE(v.usable(TCommand::SaveEstimates));
}
