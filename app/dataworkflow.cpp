// "Data ...": a landmark file read, checked and measured as the data.

#include "app/dataworkflow.h"

#include "app/actioncontext.h"
#include "app/actionsupport.h"
#include "app/studycheckrun.h"
#include "app/viewstate.h"
#include "app/workspace.h"
#include "fileio/inifile.h"
#include "fileio/qmxreader.h"
#include "fileio/settings.h"
#include "fileio/tokens.h"
#include "fileio/vekreader.h"
#include "imaging/imagefiles.h"
#include "model/exception.h"
#include "model/specimen.h"

#include <QSize>

#include <filesystem>

namespace vek {

namespace {
TLabel modeDataLabel(TMode mode)
{
    switch (mode) {
    case TMode::Target:
        return TLabel::data_lab_ref;
    case TMode::Targets:
        return TLabel::data_lab_estimates;
    case TMode::Consensus:
        break;
    }
    return TLabel::Data_lab;
}
} // namespace

void TDataWorkflow::clear()
{
    FCtx.ws.Data.reset();
    FCtx.view.setAction(TAction::PlotData, false);
}

void TDataWorkflow::discardData()
{
    FCtx.ws.Data.reset();
    FCtx.view.setLabel(modeDataLabel(FCtx.ws.Mode), "<-select file");
    FCtx.view.setAction(TAction::PlotData, false);
}

std::optional<std::string> TDataWorkflow::AskDataFile()
{
    TWorkspace& ws = FCtx.ws;
    return FCtx.ui.OpenFileDialog(LandmarkOpenRequest("Open data file", *ws.SettingsFile, ws.LastDir));
}

TOutcome TDataWorkflow::LoadChosen(const std::string& fn)
{
    TWorkspace& ws = FCtx.ws;
    TViewState& view = FCtx.view;
    FCtx.report("Load data file: " + fn);
    ws.DataFileName = fn;
    ws.SettingsFile->WriteString("Files", "Directory", FolderOf(fn));
    try {
        do_ReadData(ws.DataFileName);
    } catch (...) {
        // A load that stops on an error keeps nothing of the file.
        discardData();
        throw;
    }
    if (!ws.Data || ws.Data->empty()) {
        discardData();
        return TOutcome::Failed;
    }
    ws.MeanCentroidX = ws.ReadMeanX;
    ws.MeanCentroidY = ws.ReadMeanY;
    ws.MeanCsize = ws.ReadMeanCsize * ws.SizeFactor;
    view.setAction(TAction::PlotData, true);
    const std::string name = std::filesystem::path(ws.DataFileName).filename().string();
    view.setLabel(modeDataLabel(ws.Mode), name);
    switch (ws.Mode) {
    case TMode::Consensus:
        view.setAction(TAction::GPA, true);
        break;
    case TMode::Target:
        view.setAction(TAction::OpenTarget, true);
        break;
    case TMode::Targets:
        view.setAction(TAction::OpenEstimates, true);
        break;
    }
    ws.SelectedLM.reset();
    for (int i = 1; i <= ws.nLM && i <= 255; ++i)
        ws.SelectedLM.set(static_cast<std::size_t>(i));
    ws.nSelectedLM = ws.nLM;
    view.setAction(TAction::UnwarpImages, false);
    view.setAction(TAction::AverageImages, false);
    if (ws.Mode == TMode::Target)
        view.setAction(TAction::ProcrustesFitTarget, ws.RefConfig && ws.Data->AnyImages());
    else if (ws.Mode == TMode::Targets && ws.Data->AnyImages())
        view.setControl(TControl::EstimateImagesBtn, true);
    return TOutcome::Done;
}

bool TDataWorkflow::do_ReadData(const std::string& fn)
{
    TWorkspace& ws = FCtx.ws;
    TViewState& view = FCtx.view;
    ws.DataFileName = fn;
    ws.DataDir = FolderOf(fn);
    FCtx.report("Data file: " + ws.DataFileName);
    if (!LoadDataFile())
        return false;
    ws.nSpec = ws.Data->Count();
    FCtx.report("There are " + std::to_string(ws.nSpec) + " specimens");
    if (ws.nSpec < 2 && view.modesMenu == TMode::Consensus) {
        FCtx.ui.ErrorMessage("Need at least two specimens");
        view.setLabel(TLabel::Data_lab, "<-select file");
        ws.Data.reset();
        return false;
    }
    if (ws.nLM > 2) {
        ReportStudyCheckOfLoad(ws, FCtx.reportProc());
        FCtx.report(" ");
        return true;
    }
    FCtx.ui.ErrorMessage("Need at least three landmarks");
    view.setLabel(TLabel::Data_lab, "<-select file");
    view.setLabel(TLabel::data_lab_ref, "<-select file");
    view.setLabel(TLabel::data_lab_estimates, "<-select file");
    ws.Data.reset();
    return false;
}

bool TDataWorkflow::LoadDataFile()
{
    TWorkspace& ws = FCtx.ws;
    TInputFile file(ws.DataFileName);
    const std::string ext = UpperExtension(ws.DataFileName);
    ws.Data = std::make_unique<TdataList>();
    if (ext == ".VEK") {
        const TReadContext ctx = ReadContextFor(FCtx.ui, ws.DecimalChar);
        TSpecimen* first = nullptr;
        TReadMeans means;
        const bool ok = ReadVekFile(file.text(), first, ws.Data, false, means, ctx);
        ws.ReadMeanX = means.x;
        ws.ReadMeanY = means.y;
        ws.ReadMeanCsize = means.csize;
        if (!ok) {
            // The reader stopped on a missing count: nothing of the file is kept.
            ws.Data.reset();
            FCtx.ui.ErrorMessage(means.stopReason);
            return false;
        }
        ws.nLM = first ? static_cast<int>(first->nLM()) : 0;
        ws.nSpec = ws.Data->Count();
        prepareSpecimens();
        return true;
    }
    if (ext == ".QMX") {
        const TReadContext ctx = ReadContextFor(FCtx.ui, ws.DecimalChar);
        TSpecimen* last = nullptr;
        TReadMeans means;
        if (!QmxToSpecimens(file.text(), 1, last, ws.Data, means, ctx)) {
            ws.nLM = 0;
            ws.Data.reset();
            FCtx.ui.ErrorMessage("Error in file,\nthe matrix has no rows: " + ws.DataFileName);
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

void TDataWorkflow::prepareSpecimens()
{
    TWorkspace& ws = FCtx.ws;
    double sumW = 0, sumH = 0;
    for (auto& s : *ws.Data) {
        if (s->nDims() == 3)
            throw EvekException("Error in file,\nprogram not yet ready for 3D data");
        s->SaveOrigScale();
        if (s->ImageFn().empty())
            continue;
        ws.Data->setAnyImages(true);
        const QSize size = MeasureImage(ResolveImageName(s->ImageFn(), ws.DataDir));
        FCtx.report("Image size = " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        sumW += size.width();
        sumH += size.height();
    }
    ws.AveImageWidth = ws.nSpec > 0 ? sumW / ws.nSpec : 0;
    ws.AveImageHeight = ws.nSpec > 0 ? sumH / ws.nSpec : 0;
}

} // namespace vek
