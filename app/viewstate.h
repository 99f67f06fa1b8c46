#pragma once

#include "app/windowflags.h"
#include "app/workspace.h"

#include <array>
#include <string>

namespace vek {

// The main window's actions, in the order of their table.
enum class TAction : int {
    OpenData,
    OpenTarget,
    OpenEstimates,
    GPA,
    ProcrustesFitTarget,
    UnwarpImages,
    AverageImages,
    EstimateImages,
    PlotData,
    PlotConsensus,
    PlotTarget,
    PlotEstimatedConfigs,
    PlotUnwarpedImages,
    PlotAverageImage,
    PlotEstimatedImages,
};
inline constexpr int kActionCount = 15;
extern const std::array<const char*, kActionCount> ActionCaptions;

// Buttons whose state the program sets apart from their action's.
enum class TControl : int {
    EstimateImagesBtn,
    UnwarpConsensusBtn,
    AverageImagesConsensusBtn,
    ProcrustesFitRefBtn,
    UnwarpImagesRefBtn,
    AverageImagesRefBtn,
};
inline constexpr int kControlCount = 6;
TAction ControlAction(TControl c);

enum class TLabel : int { Data_lab, data_lab_ref, target_lab, data_lab_estimates, estimates_lab };
inline constexpr int kLabelCount = 5;

// Menu entries whose state the program sets.
enum class TMenu : int {
    ImageAdjustments,
    ActionsConsensus,
    ActionsTarget,
    ActionsTargets,
    PlotConsensusMode,
    PlotTargetMode,
    PlotTargetsMode,
};
inline constexpr int kMenuCount = 7;

// The commands of the windows' menus that work on a result or on the data:
// each can be used when what it works on is in the workspace.
enum class TCommand : int {
    SaveConsensus,
    SaveAligned,
    SaveAllUnwarped,
    SaveAverageImage,
    PrintAverageImage,
    SaveEstimates,
    SaveEstimatedConfigs,
    CheckStudy, // "Check study ..."
    DeviationImage, // the average window's "Standard deviation image"
    CoverageImage, // and "Coverage image"
    CoveredAverage, // and "Average covered pixels only"
    ShapeVariation, // "Shape variation ..."
    PcaTables, // the shape variation window's scores, variance and shapes
    PcaImages, // its images along a component (the average warped)
    OpenGroups, // its "Groups ..."
    GroupImages, // its images of the groups
};
inline constexpr int kCommandCount = 16;

// What the windows show and what can be used, all of it derived from the
// workspace's facts and from whether an action runs (ViewStateOf): the
// windows only copy it onto their widgets.
//
// Two levels: "enabled" is what the workflow allows (an action's own state,
// as the steps of each page enable one another); "usable" adds what holds
// whatever the workflow: nothing starts while an action runs, and no action
// starts without what it works on (hasInputs).
class TViewState {
public:
    bool actionEnabled(TAction a) const { return FAction[index(a)]; }
    bool controlEnabled(TControl c) const { return FControl[index(c)]; }
    const std::string& label(TLabel l) const { return FLabel[index(l)]; }
    bool menuEnabled(TMenu m) const { return FMenu[index(m)]; }
    const std::string& hint(TAction a) const { return FHint[index(a)]; }
    bool commandEnabled(TCommand c) const { return FCommand[index(c)]; }
    // What the action works on is in the workspace (the data for GPA, the
    // unwarped images for Average).
    bool hasInputs(TAction a) const { return FInputs[index(a)]; }

    // An action runs: nothing else can be started.
    bool busy() const { return FBusy; }

    bool usable(TAction a) const { return !FBusy && actionEnabled(a) && hasInputs(a); }
    bool usable(TControl c) const { return !FBusy && controlEnabled(c) && hasInputs(ControlAction(c)); }
    bool usable(TMenu m) const { return !FBusy && menuEnabled(m); }
    bool usable(TCommand c) const { return !FBusy && commandEnabled(c); }
    // The pages, the "Modes" items and the decimal character: nothing that
    // discards data or changes how numbers read while an action runs.
    bool modesUsable() const { return !FBusy; }

    TMode modesMenu = TMode::Consensus; // the checked "Modes" item
    std::string caption; // the main window's caption

private:
    friend TViewState ViewStateOf(const TWorkspace& ws, bool busy);
    template <class E> static std::size_t index(E e) { return static_cast<std::size_t>(e); }

    std::array<bool, kActionCount> FAction {};
    std::array<bool, kControlCount> FControl {};
    std::array<std::string, kLabelCount> FLabel;
    std::array<bool, kMenuCount> FMenu {};
    std::array<std::string, kActionCount> FHint;
    std::array<bool, kCommandCount> FCommand {};
    std::array<bool, kActionCount> FInputs {};
    bool FBusy = false;
};

// Every action's, control's, menu's and command's state, and the labels,
// from the workspace as it is and whether an action runs: the one place that
// decides what the user can do.
TViewState ViewStateOf(const TWorkspace& ws, bool busy);

} // namespace vek
