#pragma once

#include "app/workspace.h"

#include <array>
#include <optional>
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

// The commands of the main window's and the plot windows' "File" menus that
// save or print a result: each can be used when its result is in the
// workspace.
enum class TCommand : int {
    SaveConsensus,
    SaveAligned,
    SaveAllUnwarped,
    SaveAverageImage,
    PrintAverageImage,
    SaveEstimates,
    SaveEstimatedConfigs,
};
inline constexpr int kCommandCount = 7;

// The plot windows, as flags: an action asks for some of them to be closed.
enum TWindowFlag : unsigned {
    WinPlotData = 1u << 0,
    WinPlotCon = 1u << 1,
    WinPlotUnwarp = 1u << 2,
    WinPlotAve = 1u << 3,
    WinPlotEstImage = 1u << 4,
    WinPlotEstConfigs = 1u << 5,
    WinPlotDeviation = 1u << 6,
    WinPlotCoverage = 1u << 7,
};
inline constexpr unsigned kAllPlotWindows = (1u << 8) - 1;

// What the main window shows. The workflows set what the workspace allows
// (actionEnabled and the like); `usable` adds what holds whatever the
// workspace: nothing starts while an action runs. The window only copies the
// `usable` states onto its widgets.
class TViewState {
public:
    TViewState();

    bool actionEnabled(TAction a) const { return FAction[static_cast<std::size_t>(a)]; }
    // Setting an action's state carries it to the controls linked to it, as
    // a changed action does.
    void setAction(TAction a, bool enabled);
    bool controlEnabled(TControl c) const;
    void setControl(TControl c, bool enabled);
    const std::string& label(TLabel l) const { return FLabel[static_cast<std::size_t>(l)]; }
    void setLabel(TLabel l, std::string text) { FLabel[static_cast<std::size_t>(l)] = std::move(text); }
    bool menuEnabled(TMenu m) const { return FMenu[static_cast<std::size_t>(m)]; }
    void setMenu(TMenu m, bool enabled) { FMenu[static_cast<std::size_t>(m)] = enabled; }
    const std::string& hint(TAction a) const { return FHint[static_cast<std::size_t>(a)]; }
    void setHint(TAction a, std::string text) { FHint[static_cast<std::size_t>(a)] = std::move(text); }
    bool commandEnabled(TCommand c) const { return FCommand[static_cast<std::size_t>(c)]; }
    // The save and print commands follow the results in the workspace, and
    // so does what each action works on.
    void followResults(const TWorkspace& ws);
    // What the action works on is in the workspace (the data for GPA, the
    // unwarped images for Average): an action without it would do nothing,
    // so it cannot be used whatever its own state.
    bool hasInputs(TAction a) const { return FInputs[static_cast<std::size_t>(a)]; }

    // An action runs: nothing else can be started.
    bool busy() const { return FBusy; }
    void setBusy(bool busy) { FBusy = busy; }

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
    std::array<bool, kActionCount> FAction {};
    std::array<std::optional<bool>, kControlCount> FControl {};
    std::array<std::string, kLabelCount> FLabel;
    std::array<bool, kMenuCount> FMenu {};
    std::array<std::string, kActionCount> FHint;
    std::array<bool, kCommandCount> FCommand {};
    std::array<bool, kActionCount> FInputs {};
    bool FBusy = false;
};

} // namespace vek
