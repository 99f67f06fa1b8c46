#include "app/vekoracore.h"

#include "app/actionsupport.h"
#include "app/userinterface.h"
#include "fileio/inifile.h"
#include "fileio/qmxreader.h"
#include "fileio/settings.h"
#include "fileio/tokens.h"
#include "fileio/vekreader.h"
#include "imaging/pictures.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/specimen.h"
#include "plot/options.h"

#include <filesystem>
#include <new>

namespace vek {

const std::array<const char*, kActionCount> ActionCaptions = {
    "Data ...",
    "Target config. ...",
    "Estimates ...",
    "GPA",
    "Fit to Target",
    "Unwarp",
    "Average",
    "Estimate images",
    "Data",
    "Consensus",
    "Target",
    "Targets",
    "Unwarped images",
    "Average image",
    "Estimated images",
};

TAction ControlAction(TControl c)
{
    switch (c) {
    case TControl::EstimateImagesBtn:
        return TAction::EstimateImages;
    case TControl::UnwarpConsensusBtn:
    case TControl::UnwarpImagesRefBtn:
        return TAction::UnwarpImages;
    case TControl::AverageImagesConsensusBtn:
    case TControl::AverageImagesRefBtn:
        return TAction::AverageImages;
    case TControl::ProcrustesFitRefBtn:
        return TAction::ProcrustesFitTarget;
    }
    return TAction::OpenData;
}

TViewState::TViewState()
{
    FLabel.fill("<-select data");
    setLabel(TLabel::target_lab, "<- select target");
    setLabel(TLabel::estimates_lab, "<-select multiple targets");
}

void TViewState::setAction(TAction a, bool enabled)
{
    bool& current = FAction[static_cast<std::size_t>(a)];
    if (current == enabled)
        return;
    current = enabled;
    for (int c = 0; c < kControlCount; ++c)
        if (ControlAction(static_cast<TControl>(c)) == a)
            FControl[static_cast<std::size_t>(c)].reset();
}

bool TViewState::controlEnabled(TControl c) const
{
    const auto& own = FControl[static_cast<std::size_t>(c)];
    return own ? *own : actionEnabled(ControlAction(c));
}

void TViewState::setControl(TControl c, bool enabled) { FControl[static_cast<std::size_t>(c)] = enabled; }

std::string SettingsFolder(bool useExeDir, const std::string& exeDir, const std::string& documentsDir)
{
    if (useExeDir)
        return exeDir;
    return (std::filesystem::path(documentsDir) / "vek").string();
}

TVekoraCore::TVekoraCore(TUserInterface& ui) : FUi(ui) { }

TVekoraCore::~TVekoraCore() = default;

void TVekoraCore::report(const std::string& line) const
{
    if (ws.ReportProc)
        ws.ReportProc(line);
}

void TVekoraCore::changed()
{
    if (onStateChanged)
        onStateChanged();
}

bool TVekoraCore::runAction(const std::function<void()>& action)
{
    if (FBusy)
        return false;
    FBusy = true;
    changed();
    bool ok = true;
    try {
        action();
    } catch (const std::bad_alloc&) {
        ok = false;
        FBusy = false;
        FUi.ErrorMessage("Out of memory");
    } catch (const std::exception& e) {
        ok = false;
        FBusy = false;
        FUi.ErrorMessage(e.what());
    }
    FBusy = false;
    changed();
    return ok;
}

void TVekoraCore::FormCreate(const TStartup& startup)
{
    ws.SettingsFileName = startup.settingsFile.empty() ? std::string() : CleanPath(startup.settingsFile);
    if (!ws.SettingsFileName.empty()) {
        std::error_code ec;
        const auto folder = std::filesystem::path(ws.SettingsFileName).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, ec);
        if (ec)
            FUi.ErrorMessage("Cannot create the settings folder " + folder.string() + ": " + ec.message());
    }
    ws.SettingsFile = std::make_unique<TIniFile>(ws.SettingsFileName);
    TIniFile& ini = *ws.SettingsFile;
    ini.WriteString("Prog", "ProgName", kProgName);
    ini.WriteString("Prog", "ProgVersion", kProgVersion);
    ini.WriteString("Prog", "CopyYear", kCopyYear);
    ini.WriteString("Prog", "Bits", "64 bits");
    if (const std::string error = ini.takeError(); !error.empty())
        FUi.ErrorMessage(error);
    view.caption = std::string(kProgName) + " ver. " + kProgVersion;
    ws.StyleName = ini.ReadString("Style", "Name", "");

    SetDecimalSeparator(SettingsDecimalChar(ini));

    ws.Mode = 0;
    ws.nLM = 0;
    ws.AlignedSaved = ws.UnwarpedSaved = ws.EstimatesSaved = true;
    ws.DeltaX = ws.DeltaY = 0;
    ws.SizeFactor = 1;

    view.setMenu(TMenu::ImageAdjustments, true);
    view.setMenu(TMenu::ActionsConsensus, true);
    view.setMenu(TMenu::ActionsTarget, true);
    view.setMenu(TMenu::ActionsTargets, true);
    for (int a = 0; a < kActionCount; ++a)
        view.setAction(static_cast<TAction>(a), a == static_cast<int>(TAction::OpenData));
    view.setControl(TControl::EstimateImagesBtn, false);
    createOptionSets();
    changed();
}

namespace {
// A value that does not convert gives that set its defaults; the user is told.
template <typename T>
std::unique_ptr<TOptions> makeOptions(const TIniFile& ini, const char* section, TUserInterface& ui)
{
    try {
        return std::make_unique<T>(ini, section);
    } catch (const EvekException& e) {
        ui.ErrorMessage(
            std::string(e.what()) + "\nin section [" + section + "] of the settings file;\nthe defaults are used.");
        return std::make_unique<T>(TIniFile(), section);
    }
}
} // namespace

void TVekoraCore::createOptionSets()
{
    const TIniFile& ini = *ws.SettingsFile;
    ws.SpecimenPlotOptions = makeOptions<TOptions>(ini, "PlotSpecimensOp", FUi);
    ws.ConsensusPlotOptions = makeOptions<TOptionsConsen>(ini, "PlotConsensusOp", FUi);
    ws.UnwarpPlotOptions = makeOptions<TPlotUnWarpOptions>(ini, "PlotUnwarpOp", FUi);
    ws.AveragePlotOptions = makeOptions<TPlotAverageOptions>(ini, "PlotAverageOp", FUi);
    ws.EstimConfigsPlotOptions = makeOptions<TPlotEstimConfigsOptions>(ini, "PlotEstimatedConfigs", FUi);
    ws.EstimImagePlotOptions = makeOptions<TPlotEstimImageOptions>(ini, "PlotEstimImagesOp", FUi);
}

void TVekoraCore::ClearDataStorage()
{
    ws.Data.reset();
    ws.AlignedData.reset();
    ws.RefConfig.reset();
    ws.EstimatedConfigsData.reset();
    ws.UnwarpedPictures.reset();
    ws.AverageBitmap.reset();
    ws.EstimatedPictures.reset();
    view.setControl(TControl::EstimateImagesBtn, false);
    view.setAction(TAction::PlotData, false);
    view.setAction(TAction::PlotConsensus, false);
    view.setAction(TAction::PlotTarget, false);
}

namespace {
TLabel modeDataLabel(int mode)
{
    return mode == 1 ? TLabel::data_lab_ref : mode == 2 ? TLabel::data_lab_estimates : TLabel::Data_lab;
}
} // namespace

void TVekoraCore::discardData()
{
    ws.Data.reset();
    view.setLabel(modeDataLabel(ws.Mode), "<-select file");
    view.setAction(TAction::PlotData, false);
}

void TVekoraCore::OpenButtonClick()
{
    runAction([this] {
        if (onCloseWindows)
            onCloseWindows(WinPlotCon | WinPlotUnwarp | WinPlotAve | WinPlotEstImage);
        ClearDataStorage();
        TIniFile& ini = *ws.SettingsFile;
        const TFileDialogRequest request = LandmarkOpenRequest("Open data file", ini, ws.LastDir);
        const auto chosen = FUi.OpenFileDialog(request);
        if (!chosen) {
            discardData();
            return;
        }
        report("Load data file: " + *chosen);
        ws.DataFileName = *chosen;
        ini.WriteString("Files", "Directory", FolderOf(*chosen));
        try {
            do_ReadData(ws.DataFileName);
        } catch (...) {
            // A load that stops on an error keeps nothing of the file.
            discardData();
            throw;
        }
        if (!ws.Data || ws.Data->empty()) {
            discardData();
            return;
        }
        ws.MeanCentroidX = ws.ReadMeanX;
        ws.MeanCentroidY = ws.ReadMeanY;
        ws.MeanCsize = ws.ReadMeanCsize * ws.SizeFactor;
        view.setAction(TAction::PlotData, true);
        const std::string name = std::filesystem::path(ws.DataFileName).filename().string();
        switch (ws.Mode) {
        case 0:
            view.setLabel(TLabel::Data_lab, name);
            view.setAction(TAction::GPA, true);
            break;
        case 1:
            view.setLabel(TLabel::data_lab_ref, name);
            view.setAction(TAction::OpenTarget, true);
            break;
        default:
            view.setLabel(TLabel::data_lab_estimates, name);
            view.setAction(TAction::OpenEstimates, true);
            break;
        }
        ws.SelectedLM.reset();
        for (int i = 1; i <= ws.nLM && i <= 255; ++i)
            ws.SelectedLM.set(static_cast<std::size_t>(i));
        ws.nSelectedLM = ws.nLM;
        view.setAction(TAction::UnwarpImages, false);
        view.setAction(TAction::AverageImages, false);
        if (ws.Mode == 1)
            view.setAction(TAction::ProcrustesFitTarget, ws.RefConfig && ws.Data->AnyImages());
        else if (ws.Mode == 2 && ws.Data->AnyImages())
            view.setControl(TControl::EstimateImagesBtn, true);
    });
}

void TVekoraCore::do_ReadData(const std::string& fn)
{
    ws.DataFileName = fn;
    ws.DataDir = FolderOf(fn);
    report("Data file: " + ws.DataFileName);
    if (!LoadDataFile())
        return;
    ws.nSpec = ws.Data->Count();
    report("There are " + std::to_string(ws.nSpec) + " specimens");
    if (ws.nSpec < 2 && view.modesMenu == 0) {
        FUi.ErrorMessage("Need at least two specimens");
        view.setLabel(TLabel::Data_lab, "<-select file");
        ws.Data.reset();
        return;
    }
    if (ws.nLM > 2) {
        report(" ");
        return;
    }
    FUi.ErrorMessage("Need at least three landmarks");
    view.setLabel(TLabel::Data_lab, "<-select file");
    view.setLabel(TLabel::data_lab_ref, "<-select file");
    view.setLabel(TLabel::data_lab_estimates, "<-select file");
    ws.Data.reset();
}

bool TVekoraCore::LoadDataFile()
{
    TInputFile file(ws.DataFileName);
    const std::string ext = UpperExtension(ws.DataFileName);
    ws.Data = std::make_unique<TdataList>();
    if (ext == ".VEK") {
        const TReadContext ctx = ReadContextFor(FUi);
        TSpecimen* first = nullptr;
        TReadMeans means;
        const bool ok = ReadVekFile(file.text(), first, ws.Data, false, means, ctx);
        ws.ReadMeanX = means.x;
        ws.ReadMeanY = means.y;
        ws.ReadMeanCsize = means.csize;
        if (!ok) {
            // The reader stopped on a missing count: nothing of the file is kept.
            ws.Data.reset();
            FUi.ErrorMessage(means.stopReason);
            return false;
        }
        ws.nLM = first ? static_cast<int>(first->nLM()) : 0;
        ws.nSpec = ws.Data->Count();
        prepareSpecimens();
        return true;
    }
    if (ext == ".QMX") {
        const TReadContext ctx = ReadContextFor(FUi);
        TSpecimen* last = nullptr;
        TReadMeans means;
        if (!QmxToSpecimens(file.text(), 1, last, ws.Data, means, ctx)) {
            ws.nLM = 0;
            ws.Data.reset();
            FUi.ErrorMessage("Error in file,\nthe matrix has no rows: " + ws.DataFileName);
            return false;
        }
        ws.ReadMeanX = means.x;
        ws.ReadMeanY = means.y;
        ws.ReadMeanCsize = means.csize;
        ws.nLM = static_cast<int>(last->nLM());
        ws.nSpec = ws.Data->Count();
        // The file positions and sizes are recorded here too: the target fit
        // brings every specimen back to them.
        for (auto& s : *ws.Data)
            s->SaveOrigScale();
        return true;
    }
    ws.nLM = 0;
    ws.nSpec = 0;
    throw EvekException("Unknown file extension: " + ext);
}

void TVekoraCore::PageControlChange(int page)
{
    runAction([this, page] {
        ClearDataStorage();
        report(" ");
        if (onCloseWindows)
            onCloseWindows(WinPlotData | WinPlotCon | WinPlotUnwarp | WinPlotAve | WinPlotEstImage);
        view.setMenu(TMenu::ImageAdjustments, true);
        ws.Mode = page < 0 ? 0 : page > 2 ? 2 : page;
        switch (ws.Mode) {
        case 0:
            view.setLabel(TLabel::Data_lab, "<-select file");
            view.setControl(TControl::UnwarpConsensusBtn, false);
            view.setControl(TControl::AverageImagesConsensusBtn, false);
            view.setAction(TAction::OpenEstimates, false);
            view.setAction(TAction::PlotData, false);
            break;
        case 1:
            view.setLabel(TLabel::data_lab_ref, "<-select data");
            view.setLabel(TLabel::target_lab, "<- select target config.");
            view.setControl(TControl::ProcrustesFitRefBtn, false);
            view.setControl(TControl::UnwarpImagesRefBtn, false);
            view.setControl(TControl::AverageImagesRefBtn, false);
            view.setAction(TAction::OpenTarget, true);
            view.setAction(TAction::OpenEstimates, false);
            view.setAction(TAction::PlotData, false);
            break;
        default:
            view.setLabel(TLabel::data_lab_estimates, "<-select data");
            view.setLabel(TLabel::estimates_lab, "<-select targets");
            view.setControl(TControl::EstimateImagesBtn, false);
            view.setAction(TAction::OpenTarget, false);
            view.setAction(TAction::OpenEstimates, false);
            view.setAction(TAction::PlotData, false);
            break;
        }
        view.setMenu(TMenu::PlotConsensusMode, ws.Mode == 0);
        view.setMenu(TMenu::PlotTargetMode, ws.Mode == 1);
        view.setMenu(TMenu::PlotTargetsMode, ws.Mode == 2);
        view.setMenu(TMenu::ActionsConsensus, ws.Mode == 0);
        view.setMenu(TMenu::ActionsTarget, ws.Mode == 1);
        view.setMenu(TMenu::ActionsTargets, ws.Mode == 2);
        static const char* const headings[] = {"@H..... Consensus mode .....", "@H..... Fit to target mode .....",
            "@H..... Fit to multiple targets mode ....."};
        report(headings[ws.Mode]);
        report(" ");
    });
}

void TVekoraCore::ModeChangeMenu(int item)
{
    if (FBusy)
        return;
    static const char* const lines[] = {"Mode = unwarp to consensus configuration",
        "Mode = unwarp to target configuration", "Mode = unwarp to target configurations"};
    item = item < 0 ? 0 : item > 2 ? 2 : item;
    view.modesMenu = item;
    report(lines[item]);
    ws.Mode = item;
    PageControlChange(item);
}

void TVekoraCore::DecimalMenuPeriodClick()
{
    if (FBusy)
        return; // never in the middle of reading or writing numbers
    SetDecimalSeparator('.');
    changed();
}

void TVekoraCore::DecimalMenuCommaClick()
{
    if (FBusy)
        return;
    SetDecimalSeparator(',');
    changed();
}

bool TVekoraCore::FormCloseQuery()
{
    if (FBusy)
        return false;
    if (!ws.AlignedSaved) {
        const char* q = ws.UnwarpedSaved ? "Aligned data\nnot saved, quit anyway?"
                                         : "Aligned data and unwarped images\nnot saved, quit anyway?";
        if (!FUi.WarningYesNo(q))
            return false;
    }
    if (!ws.EstimatesSaved && !FUi.WarningYesNo("Estimated data and images\nnot saved, quit anyway?"))
        return false;
    if (onCloseWindows)
        onCloseWindows(WinPlotData | WinPlotCon | WinPlotAve | WinPlotUnwarp);
    if (ws.SettingsFile) {
        TIniFile& ini = *ws.SettingsFile;
        for (auto* set : {&ws.SpecimenPlotOptions, &ws.ConsensusPlotOptions, &ws.UnwarpPlotOptions,
                 &ws.AveragePlotOptions, &ws.EstimImagePlotOptions, &ws.EstimConfigsPlotOptions}) {
            if (*set)
                (*set)->Save(ini);
            set->reset();
        }
    }
    ClearDataStorage();
    return true;
}

void TVekoraCore::FormClose()
{
    if (ws.SettingsFile) {
        ws.SettingsFile->WriteString("Config", "DecimalChar", std::string(1, DecimalSeparator()));
        // what could not be kept of the settings, the option sets included
        if (const std::string error = ws.SettingsFile->takeError(); !error.empty())
            FUi.ErrorMessage(error);
        ws.SettingsFile.reset();
    }
}

} // namespace vek
