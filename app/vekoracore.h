#pragma once

#include "app/actioncontext.h"
#include "app/consensusworkflow.h"
#include "app/dataworkflow.h"
#include "app/estimationworkflow.h"
#include "app/imageworkflow.h"
#include "app/outcome.h"
#include "app/version.h"
#include "app/viewstate.h"
#include "app/workspace.h"

#include <QObject>

#include <optional>
#include <string>

class QImage;

namespace vek {

class TIniFile;
class TUserInterface;
struct TStudyCheck;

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
// workspace: the program's window, the command-line front end and the tests
// all drive it. Every action runs through `runAction`, one at a time, and
// says what became of it. The data, consensus and target, image and
// estimation workflows each own their part of the workspace and of the view
// state; this class sequences them and owns the rest: start-up and the
// settings, the modes, the decimal character, the image adjustments and
// shutdown.
class TVekoraCore : public QObject {
    Q_OBJECT

public:
    explicit TVekoraCore(TUserInterface& ui);
    ~TVekoraCore() override;

    // What the windows read.
    const TWorkspace& workspace() const { return FWs; }
    const TViewState& view() const { return FView; }
    TUserInterface& ui() { return FUi; }
    // The settings file, open from FormCreate to FormClose: the windows keep
    // their placements there.
    TIniFile* settings() const { return FWs.SettingsFile.get(); }
    // The decimal character the numbers the windows show and take are written
    // with: the settings' at start-up, then the Options menu's.
    char decimalChar() const { return FWs.DecimalChar; }

    // The report's line sink: the report window, or the command line's
    // output and report file.
    void setReportProc(AddProc proc) { FWs.ReportProc = std::move(proc); }
    const AddProc& reportProc() const { return FWs.ReportProc; }
    // "Windows style ...": the name of the style chosen, which the settings
    // file keeps too.
    void setStyleName(std::string name) { FWs.StyleName = std::move(name); }
    // Worker threads of the image steps: 0, the default, for all cores.
    void setImageThreads(unsigned threads) { FCtx.imageThreads = threads; }
    // The memory the unwarped and estimated images keep before the rest goes
    // compressed to a temporary file, in bytes. Start-up takes it from the
    // settings ("Config"/"ImageMemoryMB", in MB); without it, a quarter of the
    // machine's memory (within what is free when a run starts).
    void setImageMemory(std::int64_t bytes) { FCtx.imageMemory = bytes; }
    std::int64_t imageMemory() const { return FCtx.imageMemory; }
    // "Unwarp" also saves every image as "Save all unwarped images ..." with
    // the name `chosenFile` would, each as soon as it is made, and keeps them
    // only when `keep`; nothing: as the main window runs it.
    void setSaveAsUnwarped(std::optional<std::string> chosenFile, bool keep)
    {
        FImages.setSaveAsUnwarped(std::move(chosenFile), keep);
    }

    // Start-up: settings file, "Prog" entries, decimal character, start values,
    // the action states and the six option sets. Failed when the settings
    // could not be kept or an option set fell back to its defaults (the
    // program goes on).
    TOutcome FormCreate(const TStartup& startup);

    // "Data ...": asks for a data file and loads it. A cancelled dialog
    // changes nothing; results not saved are discarded only when the user
    // agrees.
    TOutcome OpenButtonClick();
    // Loads the data file `fn` as "Data ..." loads the file chosen (a recent
    // file, a file dropped on the window).
    TOutcome OpenDataFile(const std::string& fn);

    // Consensus and target workflows.
    TOutcome GPAActionExecute();
    TOutcome OpenTargetActionExecute();
    TOutcome ProcrustesFitTargetActionExecute();
    // Saving the consensus (or target) and the aligned specimens.
    TOutcome SaveConsensusClick();
    TOutcome SaveAlignedClick();

    // The image pipeline.
    TOutcome UnwarpImagesActionExecute();
    TOutcome AverageImagesActionExecute();
    TOutcome OpenEstimatesActionExecute();
    TOutcome EstimateImagesActionExecute();
    // Saving images: every unwarped image numbered after a chosen name; the
    // estimated configurations with their images; one image through the
    // save-image dialog (`fileName` is the name chosen).
    TOutcome SaveAllUnwarpedClick();
    TOutcome SaveEstimatesClick();
    // "Save estimated configs. ...": the target configurations alone, as a
    // vek or QMX file.
    TOutcome SaveEstimatedConfigsClick();
    TOutcome SaveImageDialog(const QImage& image, std::string& fileName);
    // "Average covered pixels only" of the average window, kept in the
    // settings file: an average already made is made again.
    TOutcome SetCoveredAverage(bool on);
    // vekora-cli: whether "Unwarp" gathers the spread of the images (the
    // program always does) and whether the average covers pixels only, for
    // this run alone.
    void setImageSpread(bool gather, bool coveredAverage);
    // "Check study ...": the study check of the data into `check`
    // (app/studycheckrun.h); the workspace does not change.
    TOutcome CheckStudyClick(TStudyCheck& check);
    // The image adjustments as the "Image adjustments ..." dialog takes them,
    // field by field: a field that is not a number of its kind stops there
    // with the conversion error (the fields before it are taken).
    std::optional<std::string> SetImageAdjustments(const std::string& x, const std::string& y, const std::string& size);

    // The option set of a plot window, for that window and its option dialog
    // to change: the only set a window may change. None before start-up and
    // after quit. "Defaults" replaces the object, so a window asks for it
    // each time and never keeps it.
    TOptions* editPlotOptions(TPlotOptionsKind kind) { return FWs.plotOptions(kind).get(); }
    // "Defaults" of a plot window: erases the set's section from the
    // settings file and gives the window a fresh set read from it, every value
    // the default.
    void ResetPlotOptions(TPlotOptionsKind kind);

    // Modes and menus: a page picked, a "Modes" item, the decimal character.
    // A change of mode discards the results, once the user agrees to lose
    // those not saved (Cancelled when not).
    TOutcome PageControlChange(TMode mode);
    TOutcome ModeChangeMenu(TMode mode);
    TOutcome DecimalMenuPeriodClick();
    TOutcome DecimalMenuCommaClick();

    // Shutdown: the questions, then the option sets are saved; false keeps
    // the program running. FormClose fails when the settings could not be
    // kept.
    bool FormCloseQuery();
    // The results in the workspace that are not saved, for a question
    // ("Consensus and aligned data"); empty when there are none.
    std::string UnsavedResults() const;
    TOutcome FormClose();

    bool busy() const { return FView.busy(); }
    // Asks the running action to stop at its next point of return (a pass, a
    // specimen, an image row): it then undoes its work and reports
    // TOutcome::Stopped. Safe from a signal handler and from the message pump
    // of a running action; does nothing while no action runs.
    void requestStop() { FCtx.stop.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return FCtx.stopRequested(); }

signals:
    // After every change of the workspace or the view state: the windows
    // repaint from them.
    void stateChanged();
    // The open plot windows of these flags (TWindowFlag) are to be closed
    // and forgotten.
    void closeWindowsRequested(unsigned windows);

private:
    // Runs an action: nothing else can start meanwhile; an error stops it
    // and reaches the user as a message.
    TOutcome runAction(const std::function<TOutcome()>& action);
    void changed();
    bool createOptionSets();
    // Frees every data object of the workspace.
    void ClearDataStorage();
    // Asks before results not saved are lost ("load new data", "change
    // mode"); true to go on.
    bool mayDiscardResults(const char* toDo);
    // The data file chosen, loaded into a cleared workspace.
    TOutcome openData(const std::string& fn);
    // A page change, after the "Modes" item's line when there is one.
    TOutcome changeMode(TMode mode, const char* modesLine);
    void report(const std::string& line) const { FCtx.report(line); }

    // Tests set up states that take long runs to reach through this class,
    // which they define; nothing else changes the workspace from outside.
    friend struct TCoreTestAccess;

    TUserInterface& FUi;
    TWorkspace FWs;
    TViewState FView;
    TActionContext FCtx;
    TDataWorkflow FData;
    TConsensusWorkflow FConsensus;
    TImageWorkflow FImages;
    TEstimationWorkflow FEstimation;
};

} // namespace vek
