/*
 * Holds the workspace and one controller per area, and runs every user action through runAction,
 * so only one runs at a time. An action's plan runs on the core's thread and either ends at once
 * with an outcome or returns a step: its run goes to the step runner, and its commit comes back on
 * the core's thread. Each end refreshes the view state and emits actionFinished. Startup reads the
 * settings and option sets, and closing saves them.
 */
#include "app/vekoracore.h"

#include "app/datacopy.h"
#include "app/studycheckrun.h"
#include "app/userinterface.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "fileio/tokens.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/progress.h"
#include "model/specimen.h"
#include "plot/options.h"

#include <QThread>

#include <cctype>
#include <filesystem>
#include <new>
#include <vector>

namespace vek {

namespace {

// Where the settings file keeps "Average covered pixels only".
const std::string kAverageSection = "ImageAverage";
const std::string kCoveredAverageKey = "CoveredPixelsOnly";

// The plot windows that show results: new data and a page change close them.
constexpr unsigned kResultWindows = WinPlotCon | WinPlotUnwarp | WinPlotAve | WinPlotDeviation | WinPlotCoverage
    | WinPlotEstImage | WinShapeVariation;

// "consensus", "aligned data" as "Consensus and aligned data".
std::string ListOf(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

std::string SettingsFolder(bool useExeDir, const std::string& exeDir, const std::string& documentsDir)
{
    if (useExeDir)
        return exeDir;
    // For example, documentsDir "D" gives "D/vek".
    return (std::filesystem::path(documentsDir) / "vek").string();
}

std::optional<std::string> CheckSizeFactor(double size)
{
    // A magnification of 0 collapses the specimens, a huge one overflows the
    // coordinates of the files written.
    if (!(size > 0 && size <= 1000))
        return "The size factor must be above 0 and at most 1000.";
    return std::nullopt;
}

// The context's callbacks route the controllers' requests back to the core: report lines, the
// settings, closing windows through closeWindowsRequested, fixing the adjustments and keeping the
// last folder.
TVekoraCore::TVekoraCore(TUserInterface& ui, TStepThread steps)
    : FUi(ui), FSteps(*this, ui, steps), FCtx {FWs, ui, [this](const std::string& line) { report(line); },
                                             [this] { return settings(); },
                                             [this](unsigned windows) { emit closeWindowsRequested(windows); }, {},
                                             [this] { FWs.FAdjustmentsFixed = true; },
                                             [this](const std::string& folder) { FWs.FLastDir = folder; }},
      FData(FCtx, FWs.FData), FConsensus(FCtx, FWs.FData, FWs.FReference),
      FImages(FCtx, FWs.FData, FWs.FReference, FWs.FImages),
      FEstimation(FCtx, FWs.FData, FWs.FReference, FWs.FEstimates),
      FShapes(FCtx, FWs.FData, FWs.FReference, FWs.FImages, FWs.FShapes)
{
    // The view starts as not busy.
    FView = ViewStateOf(FWs, false);
}

TVekoraCore::~TVekoraCore() = default;

void TVekoraCore::report(const std::string& line)
{
    // A line of a step on the worker thread is written on the core's, after
    // the lines before it.
    FSteps.onHome([this, line] {
        // With no report procedure set, lines are dropped.
        if (FReportProc)
            FReportProc(line);
    });
}

void TVekoraCore::changed()
{
    FView = ViewStateOf(FWs, FBusy);
    emit stateChanged();
}

TOutcome TVekoraCore::runAction(const std::function<TPlan()>& plan)
{
    // A second action while one runs is refused without touching any state.
    if (FBusy)
        return TOutcome::Failed;
    FBusy = true;
    // begin clears any earlier stop, so a stop asked for during this action's plan or step is
    // heard.
    FSteps.begin();
    changed();
    TPlan planned = TOutcome::Failed;
    try {
        planned = plan();
    } catch (...) {
        // A plan that throws ends through failure; for example, std::bad_alloc becomes "Out of
        // memory".
        return endAction(failure(std::current_exception()));
    }
    // A plan that gives an outcome directly ends here, with no step and no progress shown.
    if (const TOutcome* outcome = std::get_if<TOutcome>(&planned))
        return endAction(*outcome);
    TStep step = std::move(std::get<TStep>(planned));
    FUi.SetProgress(0);
    FUi.ShowProgress(true);
    FSteps.start(std::move(step.run),
        [this, commit = std::move(step.commit), keepPartial = std::move(step.keepPartial)](std::exception_ptr error) {
            TOutcome outcome = TOutcome::Failed;
            if (!error) {
                try {
                    outcome = commit();
                } catch (...) {
                    error = std::current_exception();
                }
            } else if (keepPartial) {
                try {
                    std::rethrow_exception(error);
                } catch (const EvekStopped&) {
                } catch (...) {
                    keepPartial();
                }
            }
            // The progress panel is cleared before any error message is shown.
            FUi.SetProgressText("");
            FUi.ShowProgress(false);
            if (error)
                outcome = failure(error);
            // Stored so that caller mode can return it below.
            FOutcome = endAction(outcome);
        });
    // In worker mode the real outcome arrives later through actionFinished.
    return FSteps.thread() == TStepThread::Caller ? FOutcome : TOutcome::Running;
}

TOutcome TVekoraCore::failure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EvekStopped&) {
        report("*** stopped by the user; nothing was changed.");
        // A stop gives no error box, only a report line.
        return TOutcome::Stopped;
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, which it derives from, so it gets its own text.
        FUi.ErrorMessage("Out of memory");
    } catch (const std::exception& e) {
        FUi.ErrorMessage(e.what());
    }
    return TOutcome::Failed;
}

TOutcome TVekoraCore::endAction(TOutcome outcome)
{
    // FBusy is cleared before changed and the signal, so the view shows the core as idle and a
    // handler of actionFinished can start the next action.
    FBusy = false;
    FSteps.end();
    changed();
    emit actionFinished(outcome);
    return outcome;
}

TOutcome TVekoraCore::FormCreate(const TStartup& startup)
{
    bool ok = true;
    FWs.FSettingsFileName = startup.settingsFile.empty() ? std::string() : CleanPath(startup.settingsFile);
    if (!FWs.FSettingsFileName.empty()) {
        std::error_code ec;
        const auto folder = std::filesystem::path(FWs.FSettingsFileName).parent_path();
        // A bare file name has an empty parent, so nothing is created; the error_code overload
        // reports failure instead of throwing.
        if (!folder.empty())
            std::filesystem::create_directories(folder, ec);
        if (ec) {
            FUi.ErrorMessage("Cannot create the settings folder " + folder.string() + ": " + ec.message());
            ok = false;
        }
    }
    // Made even after a folder error, so startup goes on and ok carries the failure.
    FWs.FSettingsFile = std::make_unique<TIniFile>(FWs.FSettingsFileName);
    TIniFile& ini = *FWs.FSettingsFile;
    ini.WriteString("Prog", "ProgName", kProgName);
    ini.WriteString("Prog", "ProgVersion", kProgVersion);
    ini.WriteString("Prog", "CopyYear", kCopyYear);
    ini.WriteString("Prog", "Bits", "64 bits");
    if (const std::string error = ini.takeError(); !error.empty()) {
        FUi.ErrorMessage(error);
        ok = false;
    }
    FWs.FStyleName = ini.ReadString("Style", "Name", "");

    FWs.FDecimalChar = SettingsDecimalChar(ini);
    FWs.FCoveredAverage = IniReadBool(ini, kAverageSection, kCoveredAverageKey, false);
    // A value that is not a positive number of MB keeps the default.
    if (const auto mb = ParseInt(Trim(ini.ReadString("Config", "ImageMemoryMB", ""))); mb && *mb > 0)
        FWs.FImageMemory = std::int64_t {*mb} << 20;

    FWs.FMode = TMode::Consensus;
    FWs.FAdjustments = {};
    // createOptionSets comes first in the expression so it runs even when ok is already false.
    ok = createOptionSets() && ok;
    changed();
    return ok ? TOutcome::Done : TOutcome::Failed;
}

namespace {
// A value that does not convert gives its key the default; the user is told.
template <typename T>
std::unique_ptr<TOptions> makeOptions(
    const TIniFile& ini, const char* section, char decimal, TUserInterface& ui, bool& ok)
{
    std::string readErrors;
    // The constructor collects the text of keys that did not convert; those keys take their
    // defaults.
    auto set = std::make_unique<T>(ini, section, decimal, &readErrors);
    if (!readErrors.empty()) {
        ui.ErrorMessage(readErrors);
        ok = false;
    }
    return set;
}
} // namespace

bool TVekoraCore::createOptionSets()
{
    const TIniFile& ini = *FWs.FSettingsFile;
    bool ok = true;
    const char decimal = FWs.FDecimalChar;
    // The decimal character was read before this, so the numbers in the option sets parse with it;
    // a failing set does not stop the ones after it.
    FWs.optionSet(TPlotOptionsKind::Specimens) = makeOptions<TOptions>(ini, "PlotSpecimensOp", decimal, FUi, ok);
    FWs.optionSet(TPlotOptionsKind::Consensus) = makeOptions<TOptionsConsen>(ini, "PlotConsensusOp", decimal, FUi, ok);
    FWs.optionSet(TPlotOptionsKind::Unwarp) = makeOptions<TPlotUnWarpOptions>(ini, "PlotUnwarpOp", decimal, FUi, ok);
    FWs.optionSet(TPlotOptionsKind::Average) = makeOptions<TPlotAverageOptions>(ini, "PlotAverageOp", decimal, FUi, ok);
    FWs.optionSet(TPlotOptionsKind::EstimatedConfigs)
        = makeOptions<TPlotEstimConfigsOptions>(ini, "PlotEstimatedConfigs", decimal, FUi, ok);
    FWs.optionSet(TPlotOptionsKind::EstimImage)
        = makeOptions<TPlotEstimImageOptions>(ini, "PlotEstimImagesOp", decimal, FUi, ok);
    FWs.optionSet(TPlotOptionsKind::ShapeVariation)
        = makeOptions<TShapeVariationOptions>(ini, "PlotShapeVariationOp", decimal, FUi, ok);
    return ok;
}

void TVekoraCore::ClearDataStorage()
{
    FData.clear();
    FConsensus.clear();
    FImages.clear();
    FEstimation.clear();
    FShapes.clear();
}

namespace {
// A result of the workspace that is not saved, as the questions name it.
struct TUnsavedResult {
    const char* name;
    // It is in the workspace: new data or a page change would discard it.
    bool present;
    // Quitting names it; the estimates have a question of their own.
    bool atQuit;
};

// The one list of the results not saved, for the questions before new data,
// a page change and quitting. Quitting names the aligned data once they were
// made, and the unwarped images only with them.
std::vector<TUnsavedResult> UnsavedResultsOf(const TWorkspace& ws)
{
    const TReference& ref = ws.reference();
    const TImageResults& images = ws.images();
    const TEstimates& estimates = ws.estimates();
    std::vector<TUnsavedResult> items;
    // Only unsaved results enter the list; present and atQuit then choose which questions name
    // each one.
    if (!ref.ConsensusSaved())
        items.push_back({"consensus", ref.RefConfig() != nullptr, false});
    if (!ref.AlignedSaved())
        items.push_back({"aligned data", ref.AlignedData() != nullptr, true});
    // At quit, the unwarped images are named only while the aligned data are unsaved too.
    if (!images.UnwarpedSaved())
        items.push_back({"unwarped images", images.UnwarpedPictures() != nullptr, !ref.AlignedSaved()});
    if (!images.AverageSaved())
        items.push_back({"average image", images.AverageBitmap() != nullptr, images.AverageBitmap() != nullptr});
    // atQuit is false because QuitQuestions asks about the estimates separately.
    if (!estimates.EstimatesSaved())
        items.push_back({"estimated data and images", estimates.EstimatedPictures() != nullptr, false});
    return items;
}
} // namespace

std::string TVekoraCore::UnsavedResults() const
{
    std::vector<std::string> names;
    for (const TUnsavedResult& item : UnsavedResultsOf(FWs))
        if (item.present)
            names.emplace_back(item.name);
    return ListOf(names);
}

std::vector<std::string> TVekoraCore::QuitQuestions() const
{
    std::vector<std::string> names;
    for (const TUnsavedResult& item : UnsavedResultsOf(FWs))
        if (item.atQuit)
            names.emplace_back(item.name);
    std::vector<std::string> questions;
    // For example, unsaved aligned data and unwarped images give "Aligned data and unwarped
    // images\nnot saved, quit anyway?".
    if (!names.empty())
        questions.push_back(ListOf(names) + "\nnot saved, quit anyway?");
    // Asked whenever EstimatesSaved is false, whether or not estimated pictures are present.
    if (!FWs.estimates().EstimatesSaved())
        questions.emplace_back("Estimated data and images\nnot saved, quit anyway?");
    return questions;
}

TOutcome TVekoraCore::OpenDataFile(const std::string& fn)
{
    return runAction([this, fn] {
        // planLoad receives the clearing as a callback: result windows close and every
        // controller's storage is cleared when planLoad calls it.
        return FData.planLoad(fn, FWs.FModesMenu, FWs.FAdjustments.SizeFactor, FWs.FDecimalChar, [this] {
            FCtx.closeWindows(kResultWindows);
            ClearDataStorage();
        });
    });
}

TOutcome TVekoraCore::GPAActionExecute()
{
    return runAction([this] { return FConsensus.planGPA(); });
}

TOutcome TVekoraCore::OpenTargetFile(const std::optional<std::string>& fn)
{
    return runAction([this, fn] {
        // The estimation images are discarded before the target is planned, whatever the plan
        // gives.
        FEstimation.discardImages();
        return FConsensus.planOpenTarget(fn);
    });
}

TOutcome TVekoraCore::ProcrustesFitTargetActionExecute()
{
    return runAction([this] { return FConsensus.planFit(); });
}

TOutcome TVekoraCore::SaveConsensusAs(const std::string& fn)
{
    // A save made at once is wrapped as an outcome: no step runs.
    return runAction([this, fn] { return TPlan(FConsensus.SaveConsensus(fn)); });
}

TOutcome TVekoraCore::SaveAlignedAs(const std::string& fn)
{
    return runAction([this, fn] { return TPlan(FConsensus.SaveAligned(fn)); });
}

TOutcome TVekoraCore::UnwarpImagesActionExecute(const TUnwarpRequest& request)
{
    return runAction([this, request] { return FImages.planUnwarp(request); });
}

TOutcome TVekoraCore::AverageImagesActionExecute(const TImageRunRequest& request)
{
    return runAction([this, request] { return FImages.planAverage(request); });
}

TOutcome TVekoraCore::SetCoveredAverage(bool on)
{
    return runAction([this, on] {
        // Without a settings file the choice still applies, but it is not kept.
        if (FWs.FSettingsFile)
            IniWriteBool(*FWs.FSettingsFile, kAverageSection, kCoveredAverageKey, on);
        FWs.FCoveredAverage = on;
        return TPlan(FImages.SetCoveredAverage(on));
    });
}

TOutcome TVekoraCore::OpenEstimatesFile(const std::string& fn)
{
    return runAction([this, fn] { return FEstimation.planOpenTargets(fn); });
}

TOutcome TVekoraCore::EstimateImagesActionExecute(const TEstimateRequest& request)
{
    return runAction([this, request] { return FEstimation.planEstimate(request); });
}

TOutcome TVekoraCore::SaveAllUnwarpedAs(const std::string& chosenName, unsigned threads)
{
    return runAction([this, chosenName, threads] { return FImages.planSaveAll(chosenName, threads); });
}

TOutcome TVekoraCore::SaveEstimatesAs(const TSaveEstimatesRequest& request)
{
    return runAction([this, request] { return FEstimation.planSaveEstimates(request); });
}

TOutcome TVekoraCore::SaveEstimatedConfigsAs(const std::string& fn)
{
    return runAction([this, fn] { return TPlan(FEstimation.SaveEstimatedConfigs(fn)); });
}

TOutcome TVekoraCore::SaveImageAs(const QImage& image, const std::string& fn)
{
    // Capturing by reference holds because runAction calls the plan before it returns.
    return runAction([&] { return TPlan(FImages.SaveImage(image, fn)); });
}

TOutcome TVekoraCore::CheckStudyClick()
{
    return runAction([this] {
        const TDataSet& data = FWs.data();
        // With no data loaded, the action fails without a message.
        if (!data.loaded())
            return TPlan(TOutcome::Failed);
        struct TCheck {
            std::shared_ptr<TdataList> data;
            std::unique_ptr<TSpecimen> consensus;
            TStudyCheck result;
        };
        // Shared by run on the worker and commit on the core's thread; the data and the consensus
        // are copied here, so the step never reads the workspace.
        auto check = std::make_shared<TCheck>();
        check->data = CopyOfData(*data.Data());
        if (const TSpecimen* consensus = StudyCheckConsensus(FWs))
            consensus->CopyTo(check->consensus);
        TStep step;
        step.run = [check, dir = data.DataDir(), decimal = FWs.DecimalChar()](TProgress& progress) {
            check->result = RunStudyCheck(*check->data, check->consensus.get(), dir, decimal, progress);
        };
        step.commit = [this, check] {
            // The data's generation is recorded with the result, which ties the check to the data
            // it was made on.
            FWs.FStudyCheck = std::move(check->result);
            FWs.FStudyCheckOf = FWs.data().generation();
            return TOutcome::Done;
        };
        return TPlan(std::move(step));
    });
}

TOutcome TVekoraCore::ShapeVariationActionExecute()
{
    return runAction([this] { return FShapes.planAnalysis(); });
}

TOutcome TVekoraCore::OpenGroupsFile(const std::string& fn)
{
    return runAction([this, fn] { return FShapes.planOpenGroups(fn); });
}

TOutcome TVekoraCore::SavePcaScoresAs(const std::string& fn)
{
    return runAction([this, fn] { return TPlan(FShapes.SaveScores(fn)); });
}

TOutcome TVekoraCore::SavePcaVarianceAs(const std::string& fn)
{
    return runAction([this, fn] { return TPlan(FShapes.SaveVariance(fn)); });
}

TOutcome TVekoraCore::SavePcaShapesAs(const TPcaShapesRequest& request)
{
    return runAction([this, request] { return TPlan(FShapes.SaveShapes(request)); });
}

TOutcome TVekoraCore::SavePcaEndImagesAs(const TPcaEndImagesRequest& request)
{
    return runAction([this, request] { return FShapes.planSaveEndImages(request); });
}

TOutcome TVekoraCore::SavePcaMorphAs(const TPcaMorphRequest& request)
{
    return runAction([this, request] { return FShapes.planSaveMorph(request); });
}

TOutcome TVekoraCore::SaveGroupImagesAs(const TGroupImagesRequest& request)
{
    return runAction([this, request] { return FShapes.planSaveGroupImages(request); });
}

std::optional<std::string> TVekoraCore::SetImageAdjustments(
    const std::string& x, const std::string& y, const std::string& size)
{
    TImageAdjustments& a = FWs.FAdjustments;
    // Fields are parsed in order, and each one is stored once it is valid; for example, a valid x
    // with a bad y changes DeltaX and returns the message for y.
    const auto dx = ParseInt(Trim(x));
    if (!dx)
        return "'" + x + "' is not a valid integer value";
    a.DeltaX = *dx;
    const auto dy = ParseInt(Trim(y));
    if (!dy)
        return "'" + y + "' is not a valid integer value";
    a.DeltaY = *dy;
    const auto f = ParseFloat(Trim(size), FWs.FDecimalChar);
    if (!f)
        return NotAFloatText(size);
    // For example, 0 or 2000 returns the range message and leaves SizeFactor as it was.
    if (const auto bad = CheckSizeFactor(*f))
        return bad;
    a.SizeFactor = *f;
    return std::nullopt;
}

void TVekoraCore::ResetPlotOptions(TPlotOptionsKind kind)
{
    std::unique_ptr<TOptions>& set = FWs.optionSet(kind);
    // Nothing is reset without a set or a settings file.
    if (!set || !FWs.FSettingsFile)
        return;
    vek::ResetPlotOptions(*FWs.FSettingsFile, FWs.FDecimalChar, set);
}

TOutcome TVekoraCore::PageControlChange(TMode mode)
{
    // A page change passes no line, so FModesMenu stays as it is and no modes line is reported.
    return runAction([this, mode] { return TPlan(changeMode(mode, nullptr)); });
}

TOutcome TVekoraCore::ModeChangeMenu(TMode mode)
{
    static const char* const lines[] = {"Mode = unwarp to consensus configuration",
        "Mode = unwarp to target configuration", "Mode = unwarp to target configurations"};
    // The table is indexed by the mode's integer value and has three entries, like the headings in
    // changeMode.
    return runAction([this, mode] { return TPlan(changeMode(mode, lines[static_cast<int>(mode)])); });
}

TOutcome TVekoraCore::changeMode(TMode mode, const char* modesLine)
{
    if (modesLine) {
        FWs.FModesMenu = mode;
        report(modesLine);
    }
    ClearDataStorage();
    report(" ");
    // Unlike a load, a mode change also closes the data plot window.
    FCtx.closeWindows(kResultWindows | WinPlotData);
    FWs.FAdjustmentsFixed = false;
    FWs.FMode = mode;
    FWs.FPageChosen = true;
    static const char* const headings[] = {"@H..... Consensus mode .....", "@H..... Fit to target mode .....",
        "@H..... Fit to multiple targets mode ....."};
    report(headings[static_cast<int>(mode)]);
    report(" ");
    return TOutcome::Done;
}

TOutcome TVekoraCore::DecimalMenuPeriodClick()
{
    if (FBusy)
        return TOutcome::Failed; // never in the middle of reading or writing numbers
    FWs.FDecimalChar = '.';
    changed();
    return TOutcome::Done;
}

TOutcome TVekoraCore::DecimalMenuCommaClick()
{
    // Refused while busy, like the period choice.
    if (FBusy)
        return TOutcome::Failed;
    FWs.FDecimalChar = ',';
    changed();
    return TOutcome::Done;
}

bool TVekoraCore::FormCloseQuery()
{
    // The window does not close while an action runs.
    if (FBusy)
        return false;
    // Every plot window closes now, while its placement can still be kept.
    FCtx.closeWindows(kAllPlotWindows);
    if (FWs.FSettingsFile) {
        TIniFile& ini = *FWs.FSettingsFile;
        // Each option set is saved with the current decimal character and then released.
        for (const TPlotOptionsKind kind : {TPlotOptionsKind::Specimens, TPlotOptionsKind::Consensus,
                 TPlotOptionsKind::Unwarp, TPlotOptionsKind::Average, TPlotOptionsKind::EstimImage,
                 TPlotOptionsKind::EstimatedConfigs, TPlotOptionsKind::ShapeVariation}) {
            std::unique_ptr<TOptions>& set = FWs.optionSet(kind);
            if (set)
                set->Save(ini, FWs.FDecimalChar);
            set.reset();
        }
    }
    // Storage is cleared only after the option sets have been saved.
    ClearDataStorage();
    changed();
    return true;
}

TOutcome TVekoraCore::FormClose()
{
    if (!FWs.FSettingsFile)
        return TOutcome::Done;
    // The decimal character is written last, just before the error of all writes is taken and the
    // file is released.
    FWs.FSettingsFile->WriteString("Config", "DecimalChar", std::string(1, FWs.FDecimalChar));
    // what could not be kept of the settings, the option sets included
    const std::string error = FWs.FSettingsFile->takeError();
    if (!error.empty())
        FUi.ErrorMessage(error);
    FWs.FSettingsFile.reset();
    return error.empty() ? TOutcome::Done : TOutcome::Failed;
}

} // namespace vek
