#include "app/vekoracore.h"

#include "app/studycheckrun.h"
#include "app/userinterface.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "fileio/tokens.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/specimen.h"
#include "plot/options.h"

#include <cctype>
#include <filesystem>
#include <new>
#include <vector>

namespace vek {

namespace {

// Where the settings file keeps "Average covered pixels only".
const std::string kAverageSection = "ImageAverage";
const std::string kCoveredAverageKey = "CoveredPixelsOnly";

} // namespace

std::string SettingsFolder(bool useExeDir, const std::string& exeDir, const std::string& documentsDir)
{
    if (useExeDir)
        return exeDir;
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

TVekoraCore::TVekoraCore(TUserInterface& ui)
    : FUi(ui), FCtx {FWs, FView, ui, 0, 0, {}, [this](unsigned windows) { emit closeWindowsRequested(windows); }},
      FData(FCtx), FConsensus(FCtx), FImages(FCtx), FEstimation(FCtx)
{
}

TVekoraCore::~TVekoraCore() = default;

void TVekoraCore::changed()
{
    FView.followResults(FWs);
    emit stateChanged();
}

TOutcome TVekoraCore::runAction(const std::function<TOutcome()>& action)
{
    if (FView.busy())
        return TOutcome::Failed;
    FView.setBusy(true);
    FCtx.stop.store(false, std::memory_order_relaxed);
    changed();
    TOutcome outcome = TOutcome::Failed;
    try {
        outcome = action();
    } catch (const EvekStopped&) {
        FView.setBusy(false);
        report("*** stopped by the user; nothing was changed.");
        outcome = TOutcome::Stopped;
    } catch (const std::bad_alloc&) {
        FView.setBusy(false);
        FUi.ErrorMessage("Out of memory");
    } catch (const std::exception& e) {
        FView.setBusy(false);
        FUi.ErrorMessage(e.what());
    }
    FView.setBusy(false);
    FCtx.stop.store(false, std::memory_order_relaxed);
    changed();
    return outcome;
}

TOutcome TVekoraCore::FormCreate(const TStartup& startup)
{
    bool ok = true;
    FWs.SettingsFileName = startup.settingsFile.empty() ? std::string() : CleanPath(startup.settingsFile);
    if (!FWs.SettingsFileName.empty()) {
        std::error_code ec;
        const auto folder = std::filesystem::path(FWs.SettingsFileName).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, ec);
        if (ec) {
            FUi.ErrorMessage("Cannot create the settings folder " + folder.string() + ": " + ec.message());
            ok = false;
        }
    }
    FWs.SettingsFile = std::make_unique<TIniFile>(FWs.SettingsFileName);
    TIniFile& ini = *FWs.SettingsFile;
    ini.WriteString("Prog", "ProgName", kProgName);
    ini.WriteString("Prog", "ProgVersion", kProgVersion);
    ini.WriteString("Prog", "CopyYear", kCopyYear);
    ini.WriteString("Prog", "Bits", "64 bits");
    if (const std::string error = ini.takeError(); !error.empty()) {
        FUi.ErrorMessage(error);
        ok = false;
    }
    FView.caption = std::string(kProgName) + " ver. " + kProgVersion;
    FWs.StyleName = ini.ReadString("Style", "Name", "");

    FWs.DecimalChar = SettingsDecimalChar(ini);
    FWs.CoveredAverage = IniReadBool(ini, kAverageSection, kCoveredAverageKey, false);
    // A value that is not a positive number of MB keeps the default.
    if (const auto mb = ParseInt(Trim(ini.ReadString("Config", "ImageMemoryMB", ""))); mb && *mb > 0)
        FCtx.imageMemory = std::int64_t {*mb} << 20;

    FWs.Mode = TMode::Consensus;
    FWs.nLM = 0;
    FWs.AlignedSaved = FWs.UnwarpedSaved = FWs.EstimatesSaved = true;
    FWs.ConsensusSaved = FWs.AverageSaved = true;
    FWs.DeltaX = FWs.DeltaY = 0;
    FWs.SizeFactor = 1;

    FView.setMenu(TMenu::ImageAdjustments, true);
    FView.setMenu(TMenu::ActionsConsensus, true);
    FView.setMenu(TMenu::ActionsTarget, true);
    FView.setMenu(TMenu::ActionsTargets, true);
    for (int a = 0; a < kActionCount; ++a)
        FView.setAction(static_cast<TAction>(a), a == static_cast<int>(TAction::OpenData));
    FView.setControl(TControl::EstimateImagesBtn, false);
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
    const TIniFile& ini = *FWs.SettingsFile;
    bool ok = true;
    FWs.SpecimenPlotOptions = makeOptions<TOptions>(ini, "PlotSpecimensOp", FWs.DecimalChar, FUi, ok);
    FWs.ConsensusPlotOptions = makeOptions<TOptionsConsen>(ini, "PlotConsensusOp", FWs.DecimalChar, FUi, ok);
    FWs.UnwarpPlotOptions = makeOptions<TPlotUnWarpOptions>(ini, "PlotUnwarpOp", FWs.DecimalChar, FUi, ok);
    FWs.AveragePlotOptions = makeOptions<TPlotAverageOptions>(ini, "PlotAverageOp", FWs.DecimalChar, FUi, ok);
    FWs.EstimConfigsPlotOptions
        = makeOptions<TPlotEstimConfigsOptions>(ini, "PlotEstimatedConfigs", FWs.DecimalChar, FUi, ok);
    FWs.EstimImagePlotOptions = makeOptions<TPlotEstimImageOptions>(ini, "PlotEstimImagesOp", FWs.DecimalChar, FUi, ok);
    return ok;
}

void TVekoraCore::ClearDataStorage()
{
    FData.clear();
    FConsensus.clear();
    FImages.clear();
    FEstimation.clear();
}

namespace {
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

std::string TVekoraCore::UnsavedResults() const
{
    std::vector<std::string> items;
    if (!FWs.ConsensusSaved && FWs.RefConfig)
        items.emplace_back("consensus");
    if (!FWs.AlignedSaved && FWs.AlignedData)
        items.emplace_back("aligned data");
    if (!FWs.UnwarpedSaved && FWs.UnwarpedPictures)
        items.emplace_back("unwarped images");
    if (!FWs.AverageSaved && FWs.AverageBitmap)
        items.emplace_back("average image");
    if (!FWs.EstimatesSaved && FWs.EstimatedPictures)
        items.emplace_back("estimated data and images");
    return ListOf(items);
}

bool TVekoraCore::mayDiscardResults(const char* toDo)
{
    const std::string unsaved = UnsavedResults();
    return unsaved.empty() || FUi.WarningYesNo(unsaved + "\nnot saved, " + toDo + " anyway?");
}

TOutcome TVekoraCore::OpenButtonClick()
{
    return runAction([this] {
        const auto chosen = FData.AskDataFile();
        if (!chosen)
            return TOutcome::Cancelled;
        return openData(*chosen);
    });
}

TOutcome TVekoraCore::OpenDataFile(const std::string& fn)
{
    return runAction([this, &fn] { return openData(fn); });
}

TOutcome TVekoraCore::openData(const std::string& fn)
{
    if (!mayDiscardResults("load new data"))
        return TOutcome::Cancelled;
    FCtx.closeWindows(WinPlotCon | WinPlotUnwarp | WinPlotAve | WinPlotDeviation | WinPlotCoverage | WinPlotEstImage);
    ClearDataStorage();
    return FData.LoadChosen(fn);
}

TOutcome TVekoraCore::GPAActionExecute()
{
    return runAction([this] { return FConsensus.GPAActionExecute(); });
}

TOutcome TVekoraCore::OpenTargetActionExecute()
{
    return runAction([this] {
        FEstimation.discardImages();
        return FConsensus.OpenTargetActionExecute();
    });
}

TOutcome TVekoraCore::ProcrustesFitTargetActionExecute()
{
    return runAction([this] { return FConsensus.ProcrustesFitTargetActionExecute(); });
}

TOutcome TVekoraCore::SaveConsensusClick()
{
    return runAction([this] { return FConsensus.SaveConsensusClick(); });
}

TOutcome TVekoraCore::SaveAlignedClick()
{
    return runAction([this] { return FConsensus.SaveAlignedClick(); });
}

TOutcome TVekoraCore::UnwarpImagesActionExecute()
{
    return runAction([this] { return FImages.UnwarpImagesActionExecute(); });
}

TOutcome TVekoraCore::AverageImagesActionExecute()
{
    return runAction([this] { return FImages.AverageImagesActionExecute(); });
}

TOutcome TVekoraCore::SetCoveredAverage(bool on)
{
    return runAction([this, on] {
        if (FWs.SettingsFile)
            IniWriteBool(*FWs.SettingsFile, kAverageSection, kCoveredAverageKey, on);
        return FImages.SetCoveredAverage(on);
    });
}

void TVekoraCore::setImageSpread(bool gather, bool coveredAverage)
{
    FImages.setGatherSpread(gather);
    FWs.CoveredAverage = coveredAverage;
}

TOutcome TVekoraCore::OpenEstimatesActionExecute()
{
    return runAction([this] { return FEstimation.OpenEstimatesActionExecute(); });
}

TOutcome TVekoraCore::EstimateImagesActionExecute()
{
    return runAction([this] { return FEstimation.EstimateImagesActionExecute(); });
}

TOutcome TVekoraCore::SaveAllUnwarpedClick()
{
    return runAction([this] { return FImages.SaveAllUnwarpedClick(); });
}

TOutcome TVekoraCore::SaveEstimatesClick()
{
    return runAction([this] { return FEstimation.SaveEstimatesClick(); });
}

TOutcome TVekoraCore::SaveEstimatedConfigsClick()
{
    return runAction([this] { return FEstimation.SaveEstimatedConfigsClick(); });
}

TOutcome TVekoraCore::SaveImageDialog(const QImage& image, std::string& fileName)
{
    return runAction([&] { return FImages.SaveImageDialog(image, fileName); });
}

TOutcome TVekoraCore::CheckStudyClick(TStudyCheck& check)
{
    return runAction([this, &check] {
        if (!FWs.Data || FWs.Data->empty())
            return TOutcome::Failed;
        check = RunStudyCheck(FWs, FCtx.computeHooks());
        return TOutcome::Done;
    });
}

std::optional<std::string> TVekoraCore::SetImageAdjustments(
    const std::string& x, const std::string& y, const std::string& size)
{
    const auto dx = ParseInt(Trim(x));
    if (!dx)
        return "'" + x + "' is not a valid integer value";
    FWs.DeltaX = *dx;
    const auto dy = ParseInt(Trim(y));
    if (!dy)
        return "'" + y + "' is not a valid integer value";
    FWs.DeltaY = *dy;
    const auto f = ParseFloat(Trim(size), FWs.DecimalChar);
    if (!f)
        return NotAFloatText(size);
    if (const auto bad = CheckSizeFactor(*f))
        return bad;
    FWs.SizeFactor = *f;
    return std::nullopt;
}

void TVekoraCore::ResetPlotOptions(TPlotOptionsKind kind)
{
    std::unique_ptr<TOptions>& set = FWs.plotOptions(kind);
    if (!set || !FWs.SettingsFile)
        return;
    vek::ResetPlotOptions(*FWs.SettingsFile, FWs.DecimalChar, set);
}

TOutcome TVekoraCore::PageControlChange(TMode mode)
{
    return runAction([this, mode] { return changeMode(mode, nullptr); });
}

TOutcome TVekoraCore::ModeChangeMenu(TMode mode)
{
    static const char* const lines[] = {"Mode = unwarp to consensus configuration",
        "Mode = unwarp to target configuration", "Mode = unwarp to target configurations"};
    return runAction([this, mode] { return changeMode(mode, lines[static_cast<int>(mode)]); });
}

TOutcome TVekoraCore::changeMode(TMode mode, const char* modesLine)
{
    // "No" leaves the page, the "Modes" item and the report as they were.
    if (!mayDiscardResults("change mode"))
        return TOutcome::Cancelled;
    if (modesLine) {
        FView.modesMenu = mode;
        report(modesLine);
    }
    ClearDataStorage();
    report(" ");
    FCtx.closeWindows(
        WinPlotData | WinPlotCon | WinPlotUnwarp | WinPlotAve | WinPlotDeviation | WinPlotCoverage | WinPlotEstImage);
    FView.setMenu(TMenu::ImageAdjustments, true);
    FWs.Mode = mode;
    switch (mode) {
    case TMode::Consensus:
        FView.setLabel(TLabel::Data_lab, "<-select file");
        FView.setControl(TControl::UnwarpConsensusBtn, false);
        FView.setControl(TControl::AverageImagesConsensusBtn, false);
        FView.setAction(TAction::OpenEstimates, false);
        FView.setAction(TAction::PlotData, false);
        break;
    case TMode::Target:
        FView.setLabel(TLabel::data_lab_ref, "<-select data");
        FView.setLabel(TLabel::target_lab, "<- select target config.");
        FView.setControl(TControl::ProcrustesFitRefBtn, false);
        FView.setControl(TControl::UnwarpImagesRefBtn, false);
        FView.setControl(TControl::AverageImagesRefBtn, false);
        FView.setAction(TAction::OpenTarget, true);
        FView.setAction(TAction::OpenEstimates, false);
        FView.setAction(TAction::PlotData, false);
        break;
    case TMode::Targets:
        FView.setLabel(TLabel::data_lab_estimates, "<-select data");
        FView.setLabel(TLabel::estimates_lab, "<-select targets");
        FView.setControl(TControl::EstimateImagesBtn, false);
        FView.setAction(TAction::OpenTarget, false);
        FView.setAction(TAction::OpenEstimates, false);
        FView.setAction(TAction::PlotData, false);
        break;
    }
    FView.setMenu(TMenu::PlotConsensusMode, mode == TMode::Consensus);
    FView.setMenu(TMenu::PlotTargetMode, mode == TMode::Target);
    FView.setMenu(TMenu::PlotTargetsMode, mode == TMode::Targets);
    FView.setMenu(TMenu::ActionsConsensus, mode == TMode::Consensus);
    FView.setMenu(TMenu::ActionsTarget, mode == TMode::Target);
    FView.setMenu(TMenu::ActionsTargets, mode == TMode::Targets);
    static const char* const headings[] = {"@H..... Consensus mode .....", "@H..... Fit to target mode .....",
        "@H..... Fit to multiple targets mode ....."};
    report(headings[static_cast<int>(mode)]);
    report(" ");
    return TOutcome::Done;
}

TOutcome TVekoraCore::DecimalMenuPeriodClick()
{
    if (FView.busy())
        return TOutcome::Failed; // never in the middle of reading or writing numbers
    FWs.DecimalChar = '.';
    changed();
    return TOutcome::Done;
}

TOutcome TVekoraCore::DecimalMenuCommaClick()
{
    if (FView.busy())
        return TOutcome::Failed;
    FWs.DecimalChar = ',';
    changed();
    return TOutcome::Done;
}

bool TVekoraCore::FormCloseQuery()
{
    if (FView.busy())
        return false;
    // The unwarped images are named only with the aligned data they were
    // made from; the average also on its own.
    std::vector<std::string> unsaved;
    if (!FWs.AlignedSaved) {
        unsaved.emplace_back("aligned data");
        if (!FWs.UnwarpedSaved)
            unsaved.emplace_back("unwarped images");
    }
    if (!FWs.AverageSaved && FWs.AverageBitmap)
        unsaved.emplace_back("average image");
    if (!unsaved.empty() && !FUi.WarningYesNo(ListOf(unsaved) + "\nnot saved, quit anyway?"))
        return false;
    if (!FWs.EstimatesSaved && !FUi.WarningYesNo("Estimated data and images\nnot saved, quit anyway?"))
        return false;
    // Every plot window closes now, while its placement can still be kept.
    FCtx.closeWindows(kAllPlotWindows);
    if (FWs.SettingsFile) {
        TIniFile& ini = *FWs.SettingsFile;
        for (auto* set : {&FWs.SpecimenPlotOptions, &FWs.ConsensusPlotOptions, &FWs.UnwarpPlotOptions,
                 &FWs.AveragePlotOptions, &FWs.EstimImagePlotOptions, &FWs.EstimConfigsPlotOptions}) {
            if (*set)
                (*set)->Save(ini, FWs.DecimalChar);
            set->reset();
        }
    }
    ClearDataStorage();
    return true;
}

TOutcome TVekoraCore::FormClose()
{
    if (!FWs.SettingsFile)
        return TOutcome::Done;
    FWs.SettingsFile->WriteString("Config", "DecimalChar", std::string(1, FWs.DecimalChar));
    // what could not be kept of the settings, the option sets included
    const std::string error = FWs.SettingsFile->takeError();
    if (!error.empty())
        FUi.ErrorMessage(error);
    FWs.SettingsFile.reset();
    return error.empty() ? TOutcome::Done : TOutcome::Failed;
}

} // namespace vek
