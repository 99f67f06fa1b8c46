// The compute actions of the Consensus and Target pages: the superimposition,
// the target file and the fit to it, and saving their results.

#include "app/consensusworkflow.h"

#include "app/actioncontext.h"
#include "app/actionsupport.h"
#include "app/userinterface.h"
#include "app/version.h"
#include "app/viewstate.h"
#include "app/workspace.h"
#include "fileio/tokens.h"
#include "fileio/vekreader.h"
#include "fileio/vekwriter.h"
#include "model/specimen.h"
#include "numerics/procrustes.h"

#include <filesystem>

namespace vek {

void TConsensusWorkflow::clear()
{
    FCtx.ws.AlignedData.reset();
    FCtx.ws.RefConfig.reset();
    // nothing is left to save
    FCtx.ws.AlignedSaved = FCtx.ws.ConsensusSaved = true;
    FCtx.view.setAction(TAction::PlotConsensus, false);
    FCtx.view.setAction(TAction::PlotTarget, false);
}

void TConsensusWorkflow::setRefBounds()
{
    TWorkspace& ws = FCtx.ws;
    ws.RefConfig->MinMax();
    ws.RefBounds = {ws.RefConfig->xMin(), ws.RefConfig->yMax(), ws.RefConfig->xMax(), ws.RefConfig->yMin()};
}

TOutcome TConsensusWorkflow::GPAActionExecute()
{
    TWorkspace& ws = FCtx.ws;
    TViewState& view = FCtx.view;
    if (!ws.Data || ws.Data->empty())
        return TOutcome::Failed;
    FCtx.report("@H..... GPS .....");
    auto data = CopyOfData(*ws.Data);
    std::unique_ptr<TSpecimen> ref;
    std::unique_ptr<TdataList> aligned;
    TBounds bounds;
    if (!ComputeGPA(FCtx.reportProc(), ws.DecimalChar, FCtx.computeHooks(), ref, *data, aligned, bounds))
        return TOutcome::Failed;
    ws.Data = std::move(data);
    ws.RefConfig = std::move(ref);
    ws.AlignedData = std::move(aligned);
    ws.RefBounds = bounds;
    ws.ConsensusSaved = false;
    const bool images = ws.Data->AnyImages();
    if (images) {
        Rescale(*ws.RefConfig, ws.MeanCentroidX, ws.MeanCentroidY, ws.MeanCsize);
        setRefBounds();
        FCtx.report("Consensus scaled to match average image size:");
        ws.RefConfig->print(FCtx.reportProc(), 9, 4, ws.DecimalChar);
        for (auto& s : *ws.Data)
            s->RestoreOrigScale();
        for (auto& s : *ws.AlignedData) {
            Rescale(*s, ws.MeanCentroidX + ws.DeltaX, ws.MeanCentroidY + ws.DeltaY, ws.MeanCsize * ws.SizeFactor);
            s->MinMax();
        }
    }
    view.setAction(TAction::GPA, false);
    view.setAction(TAction::ProcrustesFitTarget, false);
    view.setAction(TAction::PlotConsensus, true);
    view.setAction(TAction::UnwarpImages, images);
    view.setHint(TAction::UnwarpImages, "Unwarp images to the consensus configuration");
    view.setMenu(TMenu::ImageAdjustments, false);
    return TOutcome::Done;
}

TOutcome TConsensusWorkflow::OpenTargetActionExecute()
{
    TWorkspace& ws = FCtx.ws;
    ws.AlignedData.reset();
    ws.RefConfig.reset();
    FCtx.report("New target configuration, clearing any prior aligned specimens.");

    // Whatever happens below, the actions follow the data and the target.
    struct Enabling {
        const TWorkspace& ws;
        TViewState& view;
        ~Enabling()
        {
            if (!ws.Data || !ws.Data->AnyImages())
                return;
            view.setAction(TAction::ProcrustesFitTarget, true);
            view.setAction(TAction::PlotTarget, true);
            view.setAction(TAction::UnwarpImages, false);
            view.setAction(TAction::AverageImages, false);
        }
    } enabling {ws, FCtx.view};

    auto file = OpenConfigsFile(FCtx, "Open coordinates of target file", "target spec.");
    if (!file)
        return TOutcome::Cancelled;
    ws.TargetFileName = file->fileName;
    FCtx.report("Target data file: " + ws.TargetFileName);
    FCtx.view.setLabel(TLabel::target_lab, std::filesystem::path(ws.TargetFileName).filename().string());
    if (file->count > 1)
        FCtx.report("Only first of " + std::to_string(file->count) + " target configs used as ref.");
    TSpecimen& first = (*file->configs)[0];
    first.setImageFn("");
    first.CopyTo(ws.RefConfig);
    setRefBounds();
    if (ws.Data)
        for (auto& s : *ws.Data) {
            s->MinMax();
            s->Centroids();
            ws.RefBounds.Include(s->Extents());
        }
    return TOutcome::Done;
}

TOutcome TConsensusWorkflow::ProcrustesFitTargetActionExecute()
{
    TWorkspace& ws = FCtx.ws;
    TViewState& view = FCtx.view;
    if (!ws.Data || ws.Data->empty() || !ws.RefConfig)
        return TOutcome::Failed;
    FCtx.report("@H..... Alignment to target .....");
    auto data = CopyOfData(*ws.Data);
    std::unique_ptr<TSpecimen> ref;
    ws.RefConfig->CopyTo(ref);
    std::unique_ptr<TdataList> aligned;
    TBounds bounds;
    if (!lsfit2(FCtx.reportProc(), ws.DecimalChar, FCtx.computeHooks(), *ref, *data, aligned, bounds))
        return TOutcome::Failed;
    ws.Data = std::move(data);
    ws.RefConfig = std::move(ref);
    ws.AlignedData = std::move(aligned);
    Rescale(*ws.RefConfig, ws.MeanCentroidX, ws.MeanCentroidY, ws.MeanCsize * ws.SizeFactor);
    setRefBounds();
    FCtx.report(" ");
    FCtx.report("Reference (consensus config.) scaled to match average image size:");
    ws.RefConfig->print(FCtx.reportProc(), 9, 4, ws.DecimalChar);
    for (auto& s : *ws.Data)
        s->RestoreOrigScale();
    for (auto& s : *ws.AlignedData)
        Rescale(*s, ws.MeanCentroidX, ws.MeanCentroidY, ws.MeanCsize);
    view.setAction(TAction::ProcrustesFitTarget, false);
    view.setAction(TAction::UnwarpImages, true);
    view.setMenu(TMenu::ImageAdjustments, false);
    return TOutcome::Done;
}

TOutcome TConsensusWorkflow::SaveConsensusClick()
{
    TWorkspace& ws = FCtx.ws;
    if (!ws.RefConfig)
        return TOutcome::Failed;
    const auto chosen = FCtx.ui.SaveFileDialog(LandmarkSaveRequest());
    if (!chosen)
        return TOutcome::Cancelled;
    const TBusyCursor busy(FCtx.ui);
    SaveConsensus(*ws.RefConfig, *chosen, kProgVersion, ws.DecimalChar);
    ws.ConsensusSaved = true;
    return TOutcome::Done;
}

TOutcome TConsensusWorkflow::SaveAlignedClick()
{
    TWorkspace& ws = FCtx.ws;
    // Without aligned specimens there is nothing to write: no dialog.
    if (!ws.AlignedData)
        return TOutcome::Failed;
    const TOutcome outcome = SaveConfigsAs(FCtx, *ws.AlignedData, ws.nLM, TAlignedKind::Aligned);
    if (outcome != TOutcome::Done)
        return outcome;
    ws.AlignedSaved = true;
    return TOutcome::Done;
}

} // namespace vek
