#pragma once

#include "app/workspace.h"

class QImage;

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace vek {

class TUserInterface;
struct TComputeHooks;
struct TUnwarpControl;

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

// Plot windows an action closes.
enum TWindowFlag : unsigned {
    WinPlotData = 1u << 0,
    WinPlotCon = 1u << 1,
    WinPlotUnwarp = 1u << 2,
    WinPlotAve = 1u << 3,
    WinPlotEstImage = 1u << 4,
};

// What the main window shows: one place decides it, the window only copies
// it onto its widgets.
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

    int modesMenu = 0; // the checked "Modes" item: 0 consensus, 1 target, 2 targets
    std::string caption; // the main window's caption

private:
    std::array<bool, kActionCount> FAction {};
    std::array<std::optional<bool>, kControlCount> FControl {};
    std::array<std::string, kLabelCount> FLabel;
    std::array<bool, kMenuCount> FMenu {};
    std::array<std::string, kActionCount> FHint;
};

// Where the program keeps its settings and what it was started with.
struct TStartup {
    // The settings file; empty keeps the settings in memory only.
    std::string settingsFile;
};

inline constexpr const char* kProgName = "Vekora";
inline constexpr const char* kProgVersion = "2.06";
inline constexpr const char* kCopyYear = "2021";

// The settings folder: the program's own with "-E" as the first argument,
// else the user's documents folder followed by "vek".
std::string SettingsFolder(bool useExeDir, const std::string& exeDir, const std::string& documentsDir);

// Why a magnification cannot be used, or nothing when it can.
std::optional<std::string> CheckSizeFactor(double size);

// The main window without its widgets: the workspace, the state of the
// window's controls and every action the user can start. The program's
// window, the command-line front end and the tests all drive this one.
class TVekoraCore {
public:
    explicit TVekoraCore(TUserInterface& ui);
    ~TVekoraCore();

    TWorkspace ws;
    TViewState view;

    // The window repaints from `view` and the workspace.
    std::function<void()> onStateChanged;
    // The window closes and forgets these plot windows.
    std::function<void(unsigned windows)> onCloseWindows;

    TUserInterface& ui() { return FUi; }

    // Start-up: settings file, "Prog" entries, decimal character, start values,
    // the action states and the six option sets.
    void FormCreate(const TStartup& startup);

    // "Data ...": asks for a data file and loads it.
    void OpenButtonClick();
    void do_ReadData(const std::string& fn);
    bool LoadDataFile();
    void ClearDataStorage();

    // Consensus and target workflows.
    void GPAActionExecute();
    void OpenTargetActionExecute();
    void ProcrustesFitTargetActionExecute();

    // Saving the consensus (or target) and the aligned specimens.
    void SaveConsensusClick();
    void SaveAlignedClick();

    // The image pipeline.
    void UnwarpImagesActionExecute();
    void AverageImagesActionExecute();
    void OpenEstimatesActionExecute();
    void EstimateImagesActionExecute();
    // Saving images: every unwarped image numbered after a chosen name; the
    // estimated configurations with their images; one image through the
    // save-image dialog (true when it was written).
    void SaveAllUnwarpedClick();
    void SaveEstimatesClick();
    bool SaveImageDialog(const QImage& image, std::string& fileName);
    // The image adjustments as the "Image adjustments ..." dialog takes them,
    // field by field: a field that is not a number of its kind stops there
    // with the conversion error (the fields before it are taken).
    std::optional<std::string> SetImageAdjustments(const std::string& x, const std::string& y, const std::string& size);

    // Worker threads of the image pipeline: 0 for all cores.
    unsigned imageThreads = 0;

    // Modes and menus.
    void PageControlChange(int page);
    void ModeChangeMenu(int item);
    void DecimalMenuPeriodClick();
    void DecimalMenuCommaClick();

    // Shutdown: the questions, then the option sets are saved; false keeps
    // the program running.
    bool FormCloseQuery();
    void FormClose();

    bool busy() const { return FBusy; }

    // Writes one report line.
    void report(const std::string& line) const;

private:
    // Runs an action: nothing else can start meanwhile; an error stops it
    // and reaches the user as a message.
    bool runAction(const std::function<void()>& action);
    void changed();
    void createOptionSets();
    void discardData();
    TComputeHooks computeHooks();
    // The steps of a landmark file's load for each specimen, in file order:
    // refuse 3-D data, keep the original scale, measure the photograph.
    void prepareSpecimens();
    // How the image steps run: the worker threads and the message pump.
    TUnwarpControl imageControl(std::function<void(int rowsDone, int rowsTotal)> progress);
    void setRefBounds();

    TUserInterface& FUi;
    bool FBusy = false;
};

} // namespace vek
