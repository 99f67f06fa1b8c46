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
    }
    return "?";
}

// One action after the other on the same workspace, each with the outcome
// it must have and the number of messages shown so far.
struct TStep {
    const char* what;
    std::function<TOutcome()> run;
    TOutcome expected;
    std::size_t errors;
};

void runSteps(const TAppFixture& f, const std::vector<TStep>& steps)
{
    for (const TStep& s : steps) {
        EXPECT_EQ(name(s.run()), std::string(name(s.expected))) << s.what;
        EXPECT_EQ(f.ui.errors.size(), s.errors) << s.what;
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
    auto open = [&](const std::string& file) {
        f.ui.files = {file};
        return c.OpenButtonClick();
    };
    auto save = [&](TOutcome (TVekoraCore::*command)(), std::vector<std::string> files) {
        f.ui.saveFiles = std::move(files);
        return (c.*command)();
    };
    runSteps(f,
        {
            {"data dialog cancelled", [&] { return f.ui.files.clear(), c.OpenButtonClick(); }, TOutcome::Cancelled, 0},
            {"GPA without data", [&] { return c.GPAActionExecute(); }, TOutcome::Failed, 0},
            {"one specimen", [&] { return open(f.write("one.vek", VekText(1, 4))); }, TOutcome::Failed, 1},
            {"no such file", [&] { return open(f.path("missing.vek")); }, TOutcome::Failed, 2},
            // a message that does not stop the load
            {"stray line", [&] { return open(f.write("d.vek", VekText(3, 4, true) + "ID=A\nstray line\n")); },
                TOutcome::Done, 3},
            {"average before unwarping", [&] { return c.AverageImagesActionExecute(); }, TOutcome::Failed, 3},
            {"GPA", [&] { return c.GPAActionExecute(); }, TOutcome::Done, 3},
            {"save dialog cancelled", [&] { return save(&TVekoraCore::SaveConsensusClick, {}); }, TOutcome::Cancelled,
                3},
            {"aligned as text", [&] { return save(&TVekoraCore::SaveAlignedClick, {f.path("a.txt")}); },
                TOutcome::Failed, 4},
            {"aligned", [&] { return save(&TVekoraCore::SaveAlignedClick, {f.path("a.vek")}); }, TOutcome::Done, 4},
            {"unwarp", [&] { return c.UnwarpImagesActionExecute(); }, TOutcome::Done, 4},
            {"unwarped as xyz", [&] { return save(&TVekoraCore::SaveAllUnwarpedClick, {f.path("u.xyz")}); },
                TOutcome::Failed, 5},
            {"average", [&] { return c.AverageImagesActionExecute(); }, TOutcome::Done, 5},
            {"average image",
                [&] {
                    std::string written;
                    f.ui.saveFiles = {f.path("average.png")};
                    return c.SaveImageDialog(*c.workspace().AverageBitmap, written);
                },
                TOutcome::Done, 5},
            {"page change", [&] { return c.PageControlChange(TMode::Target); }, TOutcome::Done, 5},
            {"target dialog cancelled", [&] { return f.ui.files.clear(), c.OpenTargetActionExecute(); },
                TOutcome::Cancelled, 5},
        });
}

TEST(Outcomes, TargetAndTargetsPages)
{
    TAppFixture f;
    f.start();
    f.writeImages(3);
    TVekoraCore& c = *f.core;
    const std::string data = f.write("d.vek", VekText(3, 4, true));
    const std::string five = f.write("five.vek", VekText(2, 5));
    const std::string targets = f.write("t.vek", VekText(2, 4) + "ID=A\nstray line\n");
    auto openWith = [&](TOutcome (TVekoraCore::*command)(), const std::string& file) {
        f.ui.files = {file};
        return (c.*command)();
    };
    runSteps(f,
        {
            {"page", [&] { return c.PageControlChange(TMode::Target); }, TOutcome::Done, 0},
            {"data", [&] { return openWith(&TVekoraCore::OpenButtonClick, data); }, TOutcome::Done, 0},
            {"fit without a target", [&] { return c.ProcrustesFitTargetActionExecute(); }, TOutcome::Failed, 0},
            {"target of five landmarks", [&] { return openWith(&TVekoraCore::OpenTargetActionExecute, five); },
                TOutcome::Failed, 1},
            {"target", [&] { return openWith(&TVekoraCore::OpenTargetActionExecute, data); }, TOutcome::Done, 1},
            {"fit", [&] { return c.ProcrustesFitTargetActionExecute(); }, TOutcome::Done, 1},
            {"Modes menu", [&] { return c.ModeChangeMenu(TMode::Targets); }, TOutcome::Done, 1},
            {"data again", [&] { return openWith(&TVekoraCore::OpenButtonClick, data); }, TOutcome::Done, 1},
            {"estimation without targets", [&] { return c.EstimateImagesActionExecute(); }, TOutcome::Failed, 1},
            // a message that does not stop the read, as for the data
            {"targets with a stray line", [&] { return openWith(&TVekoraCore::OpenEstimatesActionExecute, targets); },
                TOutcome::Done, 2},
            {"estimation", [&] { return c.EstimateImagesActionExecute(); }, TOutcome::Done, 2},
            {"image name dialog cancelled", [&] { return c.SaveEstimatesClick(); }, TOutcome::Cancelled, 2},
            {"estimates",
                [&] {
                    f.ui.imageFileName = "est.png";
                    f.ui.saveFiles = {f.path("est.vek")};
                    return c.SaveEstimatesClick();
                },
                TOutcome::Done, 2},
            {"targets of five landmarks", [&] { return openWith(&TVekoraCore::OpenEstimatesActionExecute, five); },
                TOutcome::Failed, 3},
        });
    // the refused targets are not kept: the targets before them stay, with
    // their estimated images
    ASSERT_TRUE(c.workspace().EstimatedConfigsData);
    EXPECT_EQ(c.workspace().EstimatedConfigsData->Count(), c.workspace().EstimatedPictures->Count());
}

TEST(Outcomes, SettingsThatCannotBeKeptFailStartAndClose)
{
    TAppFixture f;
    f.start("[PlotAverageOp]\nRadius=big\n");
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.core->FormCreate({}), TOutcome::Done); // in memory, nothing to convert
    ASSERT_TRUE(f.core->FormCloseQuery());
    EXPECT_EQ(f.core->FormClose(), TOutcome::Done);

    TAppFixture g;
    g.write("settings/Vekora.ini", "[PlotAverageOp]\nRadius=big\n");
    g.core = std::make_unique<TVekoraCore>(g.ui);
    TStartup s;
    s.settingsFile = g.settingsPath();
    EXPECT_EQ(g.core->FormCreate(s), TOutcome::Failed);
    // a plain file takes the settings folder's place: nothing can be written there
    const std::filesystem::path folder = std::filesystem::path(g.settingsPath()).parent_path();
    std::filesystem::rename(folder, folder.string() + ".moved");
    std::ofstream(folder) << "x";
    ASSERT_TRUE(g.core->FormCloseQuery());
    EXPECT_EQ(g.core->FormClose(), TOutcome::Failed);
}

TEST(Outcomes, NothingStartsWhileAnActionRuns)
{
    // A user interface that starts other actions whenever the running one
    // lets window messages through, and looks at what the window may use.
    struct Meddling : TScriptedUserInterface {
        std::function<void()> meddle;
        void ProcessMessages() override
        {
            if (meddle)
                meddle();
        }
    };
    Meddling ui;
    TVekoraCore core(ui);
    core.FormCreate({});
    std::vector<TOutcome> refused;
    bool anythingUsable = false;
    ui.meddle = [&] {
        const TViewState& v = core.view();
        anythingUsable = anythingUsable || v.usable(TAction::OpenData) || v.usable(TMenu::ImageAdjustments)
            || v.modesUsable() || v.usable(TCommand::SaveConsensus);
        refused.push_back(core.GPAActionExecute());
        refused.push_back(core.PageControlChange(TMode::Targets));
        refused.push_back(core.DecimalMenuCommaClick());
    };
    ui.files = {std::string(VEKORA_EXAMPLES) + "/study.vek"};
    EXPECT_EQ(core.OpenButtonClick(), TOutcome::Done);
    ui.meddle = nullptr;
    ASSERT_FALSE(refused.empty());
    EXPECT_TRUE(std::all_of(refused.begin(), refused.end(), [](TOutcome o) { return o == TOutcome::Failed; }));
    EXPECT_FALSE(anythingUsable);
    EXPECT_EQ(core.workspace().Mode, TMode::Consensus);
    EXPECT_EQ(core.decimalChar(), '.');

    // once it is done: the next step, and the data plot
    const TViewState& v = core.view();
    EXPECT_TRUE(v.usable(TAction::GPA));
    EXPECT_TRUE(v.usable(TAction::PlotData));
    EXPECT_FALSE(v.usable(TCommand::SaveConsensus));
    EXPECT_EQ(core.GPAActionExecute(), TOutcome::Done) << (ui.errors.empty() ? "" : ui.errors.back());
    EXPECT_TRUE(v.usable(TCommand::SaveConsensus));
    EXPECT_TRUE(v.usable(TCommand::SaveAligned));
    EXPECT_FALSE(v.usable(TCommand::SaveAllUnwarped));
    EXPECT_FALSE(v.usable(TCommand::SaveEstimates));
}
