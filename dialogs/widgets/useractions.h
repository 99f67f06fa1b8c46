#pragma once

#include "app/outcome.h"
#include "app/workspace.h"

#include <optional>
#include <string>

class QImage;

namespace vek {

class TVekoraCore;
class TWindowUi;

// The windows' half of every action: the questions it needs (the file
// dialogs, "replace?", "discard the results not saved?") and then the
// core's action with the answers. The main window and the plot windows run
// their actions through it; vekora-cli, which asks nothing, calls the core
// straight. An action the user cancelled is Cancelled; a long one that
// started on the worker thread is Running (its outcome comes with the core's
// actionFinished).
class TUserActions {
public:
    TUserActions(TVekoraCore& core, TWindowUi& ui) : FCore(core), FUi(ui) { }

    TWindowUi& ui() { return FUi; }

    // "Data ...": the data file dialog, the question when results not saved
    // would go, then the load.
    TOutcome OpenData();
    // A recent file or a file dropped on the window: the question, then the
    // load.
    TOutcome OpenDataFile(const std::string& fn);
    // "Target config. ...": the target file dialog, then the target.
    TOutcome OpenTarget();
    // "Targets ...": the targets file dialog, the question when the images
    // estimated for the old targets are not saved, then the targets.
    TOutcome OpenTargets();
    // "Unwarp" and "Estimate targets", on every core with the memory budget
    // of the settings; "Average".
    TOutcome Unwarp();
    TOutcome Average();
    TOutcome Estimate();
    // The saves, each with its dialog.
    TOutcome SaveConsensus();
    TOutcome SaveAligned();
    TOutcome SaveEstimatedConfigs();
    TOutcome SaveAllUnwarped();
    TOutcome SaveEstimates();
    TOutcome SaveImage(const QImage& image);
    // The shape variation window's: "Groups ..." with its file dialog, and
    // its saves, each with its dialog (and the question before the files of
    // several are replaced). The ends and frames come from the window's
    // options.
    TOutcome OpenGroups();
    TOutcome SavePcaScores();
    TOutcome SavePcaVariance();
    TOutcome SavePcaShapes(double sds);
    TOutcome SavePcaEndImages(int component, double sds);
    TOutcome SavePcaMorph(int component, double sds, int frames);
    TOutcome SaveGroupImages();
    // A page picked or a "Modes" item: the question when results not saved
    // would go, then the change.
    TOutcome ChangePage(TMode mode);
    TOutcome ChangeModesMenu(TMode mode);
    // The questions before quitting; true when the user agrees.
    bool MayQuit();

private:
    // Asks before results not saved are lost ("load new data", "change
    // mode"); true to go on.
    bool mayDiscardResults(const char* toDo);
    // The landmark file dialog titled `title`, in the folder of the last
    // landmark file.
    std::optional<std::string> askLandmarkFile(const std::string& title);
    std::optional<std::string> askSaveLandmarkFile();
    std::optional<std::string> askImageFile(const std::string& title);
    // A save dialog of one kind of file ("CSV", "GIF"), the extension added to
    // a name typed without one.
    std::optional<std::string> askSaveFile(const std::string& title, const std::string& kind);
    // Once for all the numbered files of a save: true to go on.
    bool mayReplace(const std::vector<std::string>& paths);

    TVekoraCore& FCore;
    TWindowUi& FUi;
};

} // namespace vek
