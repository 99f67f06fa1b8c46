#pragma once

#include "app/actioncontext.h"
#include "app/consensusworkflow.h"
#include "app/dataworkflow.h"
#include "app/estimationworkflow.h"
#include "app/imageworkflow.h"
#include "app/outcome.h"
#include "app/requests.h"
#include "app/shapeworkflow.h"
#include "app/steprunner.h"
#include "app/version.h"
#include "app/viewstate.h"
#include "app/workspace.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

class QImage;

namespace vek {

class TIniFile;
class TUserInterface;

// Where the program keeps its settings and what it was started with.
struct TStartup {
    // The settings file; empty keeps the settings in memory only.
    std::string settingsFile;
};

// The settings folder: the program's own with "-E" as the first argument,
// else the user's documents folder followed by "vek".
std::string SettingsFolder(bool useExeDir, const std::string& exeDir, const std::string& documentsDir);

// Why a magnification cannot be used, or nothing when it can.
std::optional<std::string> CheckSizeFactor(double size);

// The main window without its widgets, and the one way to change the
// workspace: the program's windows, vekora-cli and the tests all drive it.
// Every action takes its inputs as arguments (the files chosen, the
// requests): the questions that choose them are the front end's, asked
// before the action runs. Actions run one at a time through `runAction`: an
// action plans on the core's thread, runs its long step (TStep) on the step
// runner's thread, and commits on the core's thread; the windows repaint
// from committed state only. The data, consensus and target, image and
// estimation workflows each own their part of the workspace; this class
// sequences them and owns the rest: start-up and the settings, the modes, the
// decimal character, the image adjustments and shutdown.
class TVekoraCore : public QObject {
    Q_OBJECT

public:
    // `steps`: where the long steps run (the program: a worker thread; the
    // command line and the tests: the caller's, so an action's call returns
    // its outcome).
    explicit TVekoraCore(TUserInterface& ui, TStepThread steps = TStepThread::Caller);
    ~TVekoraCore() override;

    // What the windows read.
    const TWorkspace& workspace() const { return FWs; }
    const TViewState& view() const { return FView; }
    TUserInterface& ui() { return FUi; }
    // The settings file, open from FormCreate to FormClose: the windows keep
    // their placements there.
    TIniFile* settings() const { return FWs.FSettingsFile.get(); }
    // The decimal character the numbers the windows show and take are written
    // with: the settings' at start-up, then the Options menu's.
    char decimalChar() const { return FWs.DecimalChar(); }

    // The report's line sink: the report window, or the command line's
    // output and report file. Called on the core's thread.
    void setReportProc(AddProc proc) { FReportProc = std::move(proc); }
    const AddProc& reportProc() const { return FReportProc; }
    // "Windows style ...": the name of the style chosen, which the settings
    // file keeps too.
    void setStyleName(std::string name) { FWs.FStyleName = std::move(name); }

    // Start-up: settings file, "Prog" entries, decimal character, start
    // values and the six option sets. Failed when the settings could not be
    // kept or an option set fell back to its defaults (the program goes on).
    TOutcome FormCreate(const TStartup& startup);

    // "Data ..." on the file `fn` (chosen in the dialog, a recent file, a
    // file dropped on the window, vekora-cli's DATA). The results of the old
    // data go once the file is read.
    TOutcome OpenDataFile(const std::string& fn);

    // Consensus and target workflows.
    TOutcome GPAActionExecute();
    // "Target config. ..." on `fn`; nothing when the dialog was cancelled:
    // the target and the aligned specimens go all the same.
    TOutcome OpenTargetFile(const std::optional<std::string>& fn);
    TOutcome ProcrustesFitTargetActionExecute();
    // "Save consensus..." and "Save aligned..." to the file chosen (vek or
    // QMX by its extension).
    TOutcome SaveConsensusAs(const std::string& fn);
    TOutcome SaveAlignedAs(const std::string& fn);

    // The image pipeline.
    TOutcome UnwarpImagesActionExecute(const TUnwarpRequest& request);
    TOutcome AverageImagesActionExecute(const TImageRunRequest& request = {});
    // "Targets ..." on the file `fn`.
    TOutcome OpenEstimatesFile(const std::string& fn);
    TOutcome EstimateImagesActionExecute(const TEstimateRequest& request = {});
    // Saving images: every unwarped image numbered after the chosen name;
    // the estimated configurations with their images; one image.
    TOutcome SaveAllUnwarpedAs(const std::string& chosenName, unsigned threads = 0);
    TOutcome SaveEstimatesAs(const TSaveEstimatesRequest& request);
    // "Save estimated configs. ...": the target configurations alone.
    TOutcome SaveEstimatedConfigsAs(const std::string& fn);
    TOutcome SaveImageAs(const QImage& image, const std::string& fn);
    // "Average covered pixels only" of the average window, kept in the
    // settings file: an average already made is made again.
    TOutcome SetCoveredAverage(bool on);
    // "Check study ...": the study check of the data
    // (TWorkspace::StudyCheck); nothing else changes.
    TOutcome CheckStudyClick();
    // "Shape variation ...": the principal components of the aligned
    // specimens (Consensus page, after "GPA"), with their report section.
    TOutcome ShapeVariationActionExecute();
    // Its groups file, and the files of the analysis.
    TOutcome OpenGroupsFile(const std::string& fn);
    TOutcome SavePcaScoresAs(const std::string& fn);
    TOutcome SavePcaVarianceAs(const std::string& fn);
    TOutcome SavePcaShapesAs(const TPcaShapesRequest& request);
    TOutcome SavePcaEndImagesAs(const TPcaEndImagesRequest& request);
    TOutcome SavePcaMorphAs(const TPcaMorphRequest& request);
    TOutcome SaveGroupImagesAs(const TGroupImagesRequest& request);
    // The image adjustments as the "Image adjustments ..." dialog takes them,
    // field by field: a field that is not a number of its kind stops there
    // with the conversion error (the fields before it are taken).
    std::optional<std::string> SetImageAdjustments(const std::string& x, const std::string& y, const std::string& size);

    // The option set of a plot window, for that window and its option dialog
    // to change: the only set a window may change. None before start-up and
    // after quit. "Defaults" replaces the object, so a window asks for it
    // each time and never keeps it.
    TOptions* editPlotOptions(TPlotOptionsKind kind) { return FWs.optionSet(kind).get(); }
    // "Defaults" of a plot window: erases the set's section from the
    // settings file and gives the window a fresh set read from it, every value
    // the default.
    void ResetPlotOptions(TPlotOptionsKind kind);

    // Modes and menus: a page picked, a "Modes" item, the decimal character.
    // A change of mode discards the data and results.
    TOutcome PageControlChange(TMode mode);
    TOutcome ModeChangeMenu(TMode mode);
    TOutcome DecimalMenuPeriodClick();
    TOutcome DecimalMenuCommaClick();

    // The results in the workspace that are not saved, for the question
    // before new data or another mode discard them ("Consensus and aligned
    // data"); empty when there are none.
    std::string UnsavedResults() const;
    // The questions before quitting, in order (none when everything is
    // saved).
    std::vector<std::string> QuitQuestions() const;
    // Shutdown, once the user has agreed: every plot window closes, the
    // option sets are saved and the workspace freed; false while an action
    // runs. FormClose fails when the settings could not be kept.
    bool FormCloseQuery();
    TOutcome FormClose();

    bool busy() const { return FBusy; }
    // Asks the running action to stop at its next point of return (a pass, a
    // specimen, an image row): it then undoes its work and reports
    // TOutcome::Stopped. Only atomics: safe from a signal handler and from any
    // thread; does nothing while no action runs.
    void requestStop() { FSteps.requestStop(); }
    bool stopRequested() const { return FSteps.stopRequested(); }
    // Blocks until the step on the worker thread has ended and committed
    // (the tests; a closing program).
    void waitForStep() { FSteps.waitForStep(); }

signals:
    // After every change of the workspace or the view state: the windows
    // repaint from them.
    void stateChanged();
    // The open plot windows of these flags (TWindowFlag) are to be closed
    // and forgotten.
    void closeWindowsRequested(unsigned windows);
    // An action has ended, with this outcome (also one that returned it at
    // once).
    void actionFinished(TOutcome outcome);

private:
    // Runs an action: nothing else can start meanwhile; an error stops it
    // and reaches the user as a message.
    TOutcome runAction(const std::function<TPlan()>& plan);
    // The error of an action, told to the user.
    TOutcome failure(std::exception_ptr error);
    TOutcome endAction(TOutcome outcome);
    void changed();
    bool createOptionSets();
    // Frees every data object of the workspace.
    void ClearDataStorage();
    // A page change, after the "Modes" item's line when there is one.
    TOutcome changeMode(TMode mode, const char* modesLine);
    // One report line, from any thread.
    void report(const std::string& line);

    // Tests set up states that take long runs to reach through this class,
    // which they define; nothing else changes the workspace from outside.
    friend struct TCoreTestAccess;

    TUserInterface& FUi;
    TWorkspace FWs;
    TViewState FView;
    AddProc FReportProc;
    bool FBusy = false;
    TOutcome FOutcome = TOutcome::Done; // of the last step that ended
    TStepRunner FSteps;
    TActionContext FCtx;
    TDataWorkflow FData;
    TConsensusWorkflow FConsensus;
    TImageWorkflow FImages;
    TEstimationWorkflow FEstimation;
    TShapeWorkflow FShapes;
};

} // namespace vek
