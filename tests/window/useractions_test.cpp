// The questions the windows ask before an action runs, and what the answers
// make of it: the core's actions take the answers as their inputs.

#include "app/vekoracore.h"
#include "common/coretestaccess.h"
#include "common/scriptedwindowui.h"
#include "dialogs/widgets/useractions.h"
#include "imaging/pictures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace vek;

namespace {

const std::string kExamples = VEKORA_EXAMPLES;

// A started core whose steps run on the test's thread, the windows' half of
// its actions, and the user's answers scripted.
struct TAsked {
    QTemporaryDir dir;
    TScriptedUserInterface ui;
    TVekoraCore core {ui};
    TUserActions actions {core, ui};
    std::vector<std::string> report;

    TAsked()
    {
        core.setReportProc([this](const std::string& line) { report.push_back(line); });
        TStartup s;
        s.settingsFile = path("Vekora.ini");
        core.FormCreate(s);
    }
    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
};

const char* const kSmallData = "LM=3\n0 0\n10 0\n0 10\nLM=3\n0 0\n11 0\n0 9\nLM=3\n1 0\n10 1\n0 11\n";

} // namespace

class UserActionsTest : public QObject {
    Q_OBJECT

private slots:
    // The data dialog starts where the last landmark file was; cancelled, it
    // keeps the data and the results and asks nothing.
    void theDataDialog()
    {
        TAsked a;
        a.ui.files = {kExamples + "/study.vek"};
        QCOMPARE(a.actions.OpenData(), TOutcome::Done);
        QCOMPARE(a.core.GPAActionExecute(), TOutcome::Done);
        const TSpecimen* consensus = a.core.workspace().reference().RefConfig();
        QCOMPARE(a.actions.OpenData(), TOutcome::Cancelled);
        QCOMPARE(a.ui.dialogs.size(), std::size_t(2));
        QCOMPARE(a.ui.dialogs[1].initialDir, kExamples);
        QCOMPARE(a.ui.dialogs[1].title, std::string("Open data file"));
        QVERIFY(a.core.workspace().data().loaded());
        QCOMPARE(a.core.workspace().reference().RefConfig(), consensus);
        QCOMPARE(a.core.view().label(TLabel::Data_lab), std::string("study.vek"));
        QVERIFY(a.ui.questions.empty());
    }

    // Results not saved are named before new data or another mode would
    // discard them; "No" keeps everything, the page and the report as they
    // were; saved, a result is no longer named.
    void resultsNotSavedAreDiscardedOnlyWhenTheUserAgrees()
    {
        TAsked a;
        const std::string data = a.write("a.vek", kSmallData);
        QCOMPARE(a.actions.OpenDataFile(data), TOutcome::Done);
        QCOMPARE(a.core.GPAActionExecute(), TOutcome::Done);
        TCoreTestAccess::setAlignedSaved(a.core, false); // as after an unwarp run
        TCoreTestAccess::setUnwarpedSaved(a.core, false);
        TCoreTestAccess::setUnwarpedPictures(a.core, std::make_unique<TPicturesList>());
        const std::string listed = "Consensus, aligned data and unwarped images\nnot saved, ";
        const std::size_t lines = a.report.size();

        a.ui.answers = {false, false, false};
        QCOMPARE(a.actions.OpenDataFile(data), TOutcome::Cancelled);
        QCOMPARE(a.actions.ChangePage(TMode::Target), TOutcome::Cancelled);
        QCOMPARE(a.actions.ChangeModesMenu(TMode::Targets), TOutcome::Cancelled);
        QCOMPARE(a.ui.questions,
            (std::vector<std::string> {
                listed + "load new data anyway?", listed + "change mode anyway?", listed + "change mode anyway?"}));
        const TWorkspace& ws = a.core.workspace();
        QVERIFY(ws.reference().RefConfig() && ws.reference().AlignedData() && ws.images().UnwarpedPictures());
        QCOMPARE(ws.Mode(), TMode::Consensus);
        QCOMPARE(a.core.view().modesMenu, TMode::Consensus);
        QCOMPARE(a.report.size(), lines);

        a.ui.saveFiles = {a.path("cons.vek")};
        QCOMPARE(a.actions.SaveConsensus(), TOutcome::Done);
        a.ui.answers.clear();
        QCOMPARE(a.actions.ChangePage(TMode::Target), TOutcome::Done);
        QCOMPARE(
            a.ui.questions.back(), std::string("Aligned data and unwarped images\nnot saved, change mode anyway?"));
        QVERIFY(!ws.reference().AlignedData() && !ws.images().UnwarpedPictures());
        QVERIFY(a.actions.MayQuit());
        QCOMPARE(a.ui.questions.size(), std::size_t(4)); // nothing was left to ask about
    }

    // The image file name dialog of the estimates stays open until it holds
    // a usable name or is cancelled.
    void theImageNameDialogUntilTheNameIsUsable()
    {
        TAsked a;
        QCOMPARE(a.core.PageControlChange(TMode::Targets), TOutcome::Done);
        QCOMPARE(a.actions.OpenDataFile(kExamples + "/study.vek"), TOutcome::Done);
        QCOMPARE(a.core.OpenEstimatesFile(kExamples + "/targets.vek"), TOutcome::Done);
        QCOMPARE(a.core.EstimateImagesActionExecute(), TOutcome::Done);
        // no name at all, then cancelled
        a.ui.imageFileName = "";
        QCOMPARE(a.actions.SaveEstimates(), TOutcome::Cancelled);
        QCOMPARE(a.ui.errors, std::vector<std::string> {"No file name provided"});
        // a type and no name
        a.ui.errors.clear();
        a.ui.imageFileName = ".jpg";
        QCOMPARE(a.actions.SaveEstimates(), TOutcome::Cancelled);
        QCOMPARE(a.ui.errors, std::vector<std::string> {"No file name provided"});
        // a type the writer does not know
        a.ui.errors.clear();
        a.ui.imageFileName = "est.xyz";
        QCOMPARE(a.actions.SaveEstimates(), TOutcome::Cancelled);
        QCOMPARE(a.ui.errors, std::vector<std::string> {"Unsupported output file type (.XYZ)"});
        // no type: JPEG, after a warning; the files named are asked about once
        a.ui.errors.clear();
        std::ofstream(a.path("est_002.JPG")) << "kept";
        a.ui.imageFileName = "est";
        a.ui.saveFiles = {a.path("e.vek")};
        a.ui.answers = {true, false};
        QCOMPARE(a.actions.SaveEstimates(), TOutcome::Cancelled);
        QCOMPARE(a.ui.questions,
            (std::vector<std::string> {"Blank file extension changed to .JPG",
                "1 file of the names est_001.JPG to est_003.JPG exists already.\nReplace it?"}));
        QVERIFY(!std::filesystem::exists(a.path("e.vek")));
        a.ui.imageFileName = "est";
        a.ui.saveFiles = {a.path("e.vek")};
        a.ui.answers.clear();
        QCOMPARE(a.actions.SaveEstimates(), TOutcome::Done);
        QVERIFY(a.ui.errors.empty());
        QVERIFY(std::filesystem::exists(a.path("est_001.JPG")));
        QVERIFY(a.core.workspace().estimates().EstimatesSaved());
    }
};

QTEST_MAIN(UserActionsTest)
#include "useractions_test.moc"
