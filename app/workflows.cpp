// The compute actions of the Consensus and Target pages: the superimposition,
// the target file and the fit to it, and saving their results.

#include "app/actionsupport.h"
#include "app/userinterface.h"
#include "app/vekoracore.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "fileio/tokens.h"
#include "fileio/vekreader.h"
#include "fileio/vekwriter.h"
#include "imaging/pictures.h"
#include "model/exception.h"
#include "model/specimen.h"
#include "numerics/computehooks.h"
#include "numerics/procrustes.h"

#include <filesystem>

namespace vek {

// Each hook forwards to the UI and captures `this`, so the hooks must not outlive the core;
// ComputeGPA and lsfit2 report through them.
TComputeHooks TVekoraCore::computeHooks()
{
    TComputeHooks h;
    h.ShowGauge = [this](bool visible) { FUi.ShowProgress(visible); };
    h.SetProgress = [this](int percent) { FUi.SetProgress(percent); };
    h.SetBusyCursor = [this] { FUi.SetBusyCursor(); };
    h.RestoreCursor = [this] { FUi.RestoreCursor(); };
    h.ProcessMessages = [this] { FUi.ProcessMessages(); };
    h.ErrorMessage = [this](const std::string& text) { FUi.ErrorMessage(text); };
    return h;
}

// MinMax runs first so the extents read next are current; y's maximum comes before its minimum in
// the initialiser.
void TVekoraCore::setRefBounds()
{
    ws.RefConfig->MinMax();
    ws.RefBounds = {ws.RefConfig->xMin(), ws.RefConfig->yMax(), ws.RefConfig->xMax(), ws.RefConfig->yMin()};
}

void TVekoraCore::GPAActionExecute()
{
    runAction([this] {
        // No data, or an empty list: nothing changes.
        if (!ws.Data || ws.Data->empty())
            return;
        report("@H..... GPS .....");
        // The superimposition works on a copy; the workspace takes the results only when
        // ComputeGPA succeeds, so a failure leaves it as it was.
        auto data = CopyOfData(*ws.Data);
        std::unique_ptr<TSpecimen> ref;
        std::unique_ptr<TdataList> aligned;
        TBounds bounds;
        if (!ComputeGPA(ws.ReportProc, computeHooks(), ref, *data, aligned, bounds))
            return;
        ws.Data = std::move(data);
        ws.RefConfig = std::move(ref);
        ws.AlignedData = std::move(aligned);
        ws.RefBounds = bounds;
        const bool images = ws.Data->AnyImages();
        // With images the consensus is scaled to the mean centroid and size and its bounds
        // recomputed, the data regain their original scale, and the aligned specimens are shifted
        // by DeltaX/DeltaY and scaled by SizeFactor so they lie over the images.
        if (images) {
            Rescale(*ws.RefConfig, ws.MeanCentroidX, ws.MeanCentroidY, ws.MeanCsize);
            setRefBounds();
            report("Consensus scaled to match average image size:");
            ws.RefConfig->print(ws.ReportProc, 9, 4);
            for (auto& s : *ws.Data)
                s->RestoreOrigScale();
            for (auto& s : *ws.AlignedData) {
                Rescale(*s, ws.MeanCentroidX + ws.DeltaX, ws.MeanCentroidY + ws.DeltaY, ws.MeanCsize * ws.SizeFactor);
                s->MinMax();
            }
        }
        // After a superimposition, neither it nor the target fit can run again, the consensus plot
        // opens, and unwarping needs images.
        view.setAction(TAction::GPA, false);
        view.setAction(TAction::ProcrustesFitTarget, false);
        view.setAction(TAction::PlotConsensus, true);
        view.setAction(TAction::UnwarpImages, images);
        view.setHint(TAction::UnwarpImages, "Unwarp images to the consensus configuration");
        view.setMenu(TMenu::ImageAdjustments, false);
    });
}

void TVekoraCore::OpenTargetActionExecute()
{
    runAction([this] {
        // Cleared before the dialog, so cancelling still leaves no consensus or aligned data.
        ws.AlignedData.reset();
        ws.RefConfig.reset();
        ws.EstimatedPictures.reset();
        report("New target configuration, clearing any prior aligned specimens.");
        TIniFile& ini = *ws.SettingsFile;
        const TFileDialogRequest request = LandmarkOpenRequest("Open coordinates of target file", ini, ws.LastDir);

        // Whatever happens below, the actions follow the data and the target.
        struct Enabling {
            TVekoraCore& core;
            // Runs however the lambda is left, by return, cancel or throw; it enables the fit and
            // the target plot only when the data have images.
            ~Enabling()
            {
                TWorkspace& w = core.ws;
                if (!w.Data || !w.Data->AnyImages())
                    return;
                core.view.setAction(TAction::ProcrustesFitTarget, true);
                core.view.setAction(TAction::PlotTarget, true);
                core.view.setAction(TAction::UnwarpImages, false);
                core.view.setAction(TAction::AverageImages, false);
            }
        } enabling {*this};

        const auto chosen = FUi.OpenFileDialog(request);
        if (!chosen)
            return;
        ws.TargetFileName = *chosen;
        // The folder is kept before reading, so it is remembered even when the file fails.
        ini.WriteString("Files", "Directory", FolderOf(*chosen));

        std::unique_ptr<TdataList> targets;
        int nLMtarget = 0, nTargets = 0;
        TReadMeans means;
        ReadDataFile(ws.TargetFileName, targets, nLMtarget, nTargets, means, ReadContextFor(FUi));
        // A read that stopped with a reason reports that reason; otherwise a missing or empty list
        // gets the generic message.
        if (!targets && !means.stopReason.empty())
            throw EvekException(means.stopReason);
        if (!targets || targets->empty())
            throw EvekException("No target configuration in " + ws.TargetFileName);
        // The target must have as many landmarks as the data.
        if (nLMtarget != ws.nLM)
            throw EvekException("Number of landmarks in target spec. (" + std::to_string(nLMtarget)
                + ")\nnot same as in data (" + std::to_string(ws.nLM) + ").");
        report("Target data file: " + ws.TargetFileName);
        view.setLabel(TLabel::target_lab, std::filesystem::path(ws.TargetFileName).filename().string());
        if (nTargets > 1)
            report("Only first of " + std::to_string(nTargets) + " target configs used as ref.");
        TSpecimen& first = (*targets)[0];
        // The copy made into the reference carries no image file name.
        first.setImageFn("");
        first.CopyTo(ws.RefConfig);
        setRefBounds();
        // The bounds widen to enclose every specimen: reference x from 10 to 90 and a specimen
        // from 5 to 80 give XMin 5, XMax 90.
        if (ws.Data)
            for (auto& s : *ws.Data) {
                s->MinMax();
                s->Centroids();
                TRefBounds& b = ws.RefBounds;
                if (s->xMin() < b.XMin)
                    b.XMin = s->xMin();
                if (s->xMax() > b.XMax)
                    b.XMax = s->xMax();
                if (s->yMin() < b.YMin)
                    b.YMin = s->yMin();
                if (s->yMax() > b.YMax)
                    b.YMax = s->yMax();
            }
    });
}

void TVekoraCore::ProcrustesFitTargetActionExecute()
{
    runAction([this] {
        // Needs data and a reference; otherwise nothing changes.
        if (!ws.Data || ws.Data->empty() || !ws.RefConfig)
            return;
        report("@H..... Alignment to target .....");
        auto data = CopyOfData(*ws.Data);
        std::unique_ptr<TSpecimen> ref;
        ws.RefConfig->CopyTo(ref);
        std::unique_ptr<TdataList> aligned;
        TBounds bounds;
        // As in the superimposition, copies are fitted and kept only on success.
        if (!lsfit2(ws.ReportProc, computeHooks(), *ref, *data, aligned, bounds))
            return;
        ws.Data = std::move(data);
        ws.RefConfig = std::move(ref);
        ws.AlignedData = std::move(aligned);
        // Here SizeFactor scales the reference, while the aligned specimens take the plain mean
        // centroid and size, with no shift.
        Rescale(*ws.RefConfig, ws.MeanCentroidX, ws.MeanCentroidY, ws.MeanCsize * ws.SizeFactor);
        setRefBounds();
        report(" ");
        report("Reference (consensus config.) scaled to match average image size:");
        ws.RefConfig->print(ws.ReportProc, 9, 4);
        for (auto& s : *ws.Data)
            s->RestoreOrigScale();
        for (auto& s : *ws.AlignedData)
            Rescale(*s, ws.MeanCentroidX, ws.MeanCentroidY, ws.MeanCsize);
        view.setAction(TAction::ProcrustesFitTarget, false);
        view.setAction(TAction::UnwarpImages, true);
        view.setMenu(TMenu::ImageAdjustments, false);
    });
}

void TVekoraCore::SaveConsensusClick()
{
    runAction([this] {
        if (!ws.RefConfig)
            return;
        const auto chosen = FUi.SaveFileDialog(LandmarkSaveRequest());
        if (!chosen)
            return;
        // The busy cursor lasts until the write returns or throws.
        const TBusyCursor busy(FUi);
        SaveConsensus(*ws.RefConfig, *chosen, kProgVersion);
    });
}

void TVekoraCore::SaveAlignedClick()
{
    runAction([this] {
        const auto chosen = FUi.SaveFileDialog(LandmarkSaveRequest());
        // The dialog comes first; without aligned data the chosen file is not written.
        if (!chosen || !ws.AlignedData)
            return;
        const std::string ext = UpperExtension(*chosen);
        // The extension is compared in upper case, so "out.vek" is accepted.
        if (ext != ".VEK" && ext != ".QMX") {
            FUi.ErrorMessage("Unsupported file type");
            return;
        }
        std::vector<const TSpecimen*> configs;
        for (const auto& s : *ws.AlignedData)
            configs.push_back(s.get());
        SaveAlignedData(configs, ws.nLM, *chosen, TAlignedKind::Aligned, kProgVersion);
        // Set only once SaveAlignedData has returned; a throw leaves it as it was.
        ws.AlignedSaved = true;
    });
}

} // namespace vek
