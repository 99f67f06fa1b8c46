// The Targets page: the target configurations, an estimated image for each,
// and saving them.

#include "app/estimationworkflow.h"

#include "app/actioncontext.h"
#include "app/actionsupport.h"
#include "app/imageprogress.h"
#include "app/version.h"
#include "app/viewstate.h"
#include "app/workspace.h"
#include "fileio/atomicfile.h"
#include "fileio/tokens.h"
#include "fileio/vekreader.h"
#include "fileio/vekwriter.h"
#include "imaging/average.h"
#include "imaging/imagefiles.h"
#include "imaging/pictures.h"
#include "imaging/unwarp.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/procrustes.h"
#include "numerics/tps.h"

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace vek {

void TEstimationWorkflow::discardImages()
{
    FCtx.ws.EstimatedPictures.reset();
    FCtx.ws.EstimatesSaved = true; // nothing is left to save
    FCtx.view.setAction(TAction::PlotEstimatedImages, false);
}

void TEstimationWorkflow::clear()
{
    FCtx.ws.EstimatedConfigsData.reset();
    FCtx.ws.EstimatedPictures.reset();
    FCtx.ws.EstimatesSaved = true; // nothing is left to save
    FCtx.view.setControl(TControl::EstimateImagesBtn, false);
}

TOutcome TEstimationWorkflow::OpenEstimatesActionExecute()
{
    TWorkspace& ws = FCtx.ws;
    TViewState& view = FCtx.view;
    // The targets and their estimated images stay as they are until a file
    // that fits the data is read: a cancelled dialog or a file refused
    // changes nothing.
    auto file = OpenConfigsFile(FCtx, "Open estimated configurations file", "estimates");
    if (!file)
        return TOutcome::Cancelled;
    // The new targets replace the old ones, and the images estimated for the
    // old ones go with them: asked first when those are not saved.
    if (ws.EstimatedPictures && !ws.EstimatesSaved
        && !FCtx.ui.WarningYesNo("Estimated data and images\nnot saved, read new targets anyway?"))
        return TOutcome::Cancelled;
    FCtx.report("Clearing any previous configuration estimates.");
    discardImages();
    for (auto& t : *file->configs)
        Rescale(*t, ws.MeanCentroidX, ws.MeanCentroidY, ws.MeanCsize * ws.SizeFactor);
    ws.EstimatesFileName = file->fileName;
    ws.EstimatedConfigsData = std::move(file->configs);
    view.setLabel(TLabel::estimates_lab, std::filesystem::path(ws.EstimatesFileName).filename().string());
    FCtx.report("Estimates file: " + ws.EstimatesFileName);
    FCtx.report("Number of estimates: " + std::to_string(file->count));
    // Estimation waits for data with photographs.
    const bool images = ws.Data && ws.Data->AnyImages();
    view.setAction(TAction::EstimateImages, images);
    view.setControl(TControl::EstimateImagesBtn, images);
    view.setAction(TAction::PlotEstimatedConfigs, images);
    return TOutcome::Done;
}

TOutcome TEstimationWorkflow::EstimateImagesActionExecute()
{
    TWorkspace& ws = FCtx.ws;
    if (!ws.Data || ws.Data->empty() || !ws.EstimatedConfigsData || ws.EstimatedConfigsData->empty()
        || static_cast<int>((*ws.EstimatedConfigsData)[0].nLM()) != ws.nLM)
        return TOutcome::Failed; // no targets that match the data
    ws.EstimatedPictures = std::make_unique<TPicturesList>();
    // A run that stops on an error keeps the images of the targets it
    // finished and can be started again; only a finished run moves on.
    const TImageProgress progress(FCtx.ui, FCtx.imageThreads);
    // No reference stays behind: each target is one only while it is worked on.
    ws.RefConfig.reset();
    FCtx.report("@H..... Estimate target images .....");
    // Every specimen needs its photograph; say which one has none before
    // anything is computed.
    int number = 0;
    for (const auto& s : *ws.Data) {
        ++number;
        if (s->ImageFn().empty()) {
            const std::string text = "Specimen " + std::to_string(number) + " (ID=" + s->ID()
                + ") names no image:\nno target image can be estimated.";
            FCtx.report("*** error: " + text.substr(0, text.find('\n')) + " " + text.substr(text.find('\n') + 1));
            FCtx.ui.ErrorMessage(text);
            return TOutcome::Failed;
        }
    }
    TdataList& targets = *ws.EstimatedConfigsData;
    const int nTargets = targets.Count();
    const int nSpec = ws.Data->Count();
    const double perSpec = 100.0 / (static_cast<double>(nSpec) * nTargets);
    const TComputeHooks hooks = progress.fitHooks(); // the fit runs without the gauge
    for (int k = 1; k <= nTargets; ++k) {
        TSpecimen& T = targets[k - 1];
        FCtx.report(" ");
        FCtx.report("Least-squares alignment of coordinates to target configuration: " + std::to_string(k));
        // The fit works on a copy of the data, which stay in the
        // coordinates of their file.
        const auto copy = CopyOfData(*ws.Data);
        TdataList& data = *copy;
        std::unique_ptr<TdataList> aligned;
        TBounds bounds;
        if (!lsfit2(FCtx.reportProc(), hooks, T, data, aligned, bounds))
            return TOutcome::Failed;
        aligned.reset();
        Rescale(T, ws.MeanCentroidX, ws.MeanCentroidY, ws.MeanCsize * ws.SizeFactor);
        T.MinMax();
        ws.RefBounds = {T.xMin(), T.yMax(), T.xMax(), T.yMin()};
        FCtx.report("Unwarp specimens to target");
        std::unique_ptr<Tmatrix> L;
        std::unique_ptr<TiVect> index;
        ComputeLMatrix(T, L, index);
        const TUnwarpFrame frame = UnwarpFrame(ws.AveImageWidth, ws.AveImageHeight, T.xMax(), T.yMax());
        ws.OutWidth = frame.OutWidth;
        ws.OutHeight = frame.OutHeight;
        std::vector<TUnwarpJob> jobs;
        for (auto& s : data) {
            s->RestoreOrigScale();
            jobs.push_back({s.get(), ResolveImageName(s->ImageFn(), ws.DataDir)});
        }
        // The gauge moves on across the targets.
        const double base = (k - 1) * 100.0 / nTargets;
        int current = 0;
        TImageSum sum;
        const TUnwarpControl control = progress.control([&](int rows, int total) {
            if (total > 0)
                progress.set(static_cast<int>(std::trunc(base + current * perSpec + perSpec * 0.75 * rows / total)));
        });
        UnwarpSpecimens(T, *L, *index, jobs, frame, control, [&](int j, std::unique_ptr<QImage> image) {
            if (image)
                sum.add(*image); // each unwarped image goes as soon as it is added
            current = j + 1;
            progress.set(static_cast<int>(std::trunc(base + current * perSpec)));
        });
        FCtx.report("Average the unwarped images");
        ws.EstimatedPictures->Add(sum.average(nSpec));
        progress.set(k * 100 / nTargets);
    }
    FCtx.view.setMenu(TMenu::ImageAdjustments, false);
    FCtx.view.setAction(TAction::EstimateImages, false);
    ws.EstimatesSaved = false;
    FCtx.view.setAction(TAction::PlotEstimatedImages, true);
    return TOutcome::Done;
}

TOutcome TEstimationWorkflow::SaveEstimatesClick()
{
    TWorkspace& ws = FCtx.ws;
    if (!ws.EstimatedConfigsData || !ws.EstimatedPictures)
        return TOutcome::Failed;
    // Each target goes with its own image: a run that stopped part way has
    // images for the first targets only.
    const int nTargets = ws.EstimatedConfigsData->Count();
    const int nImages = ws.EstimatedPictures->CountImages();
    if (nImages != nTargets || ws.EstimatedPictures->Count() != nTargets) {
        FCtx.ui.ErrorMessage("There are " + std::to_string(nImages) + " estimated images for "
            + std::to_string(nTargets) + " targets:\nestimate the images of these targets before saving them.");
        return TOutcome::Failed;
    }
    // The image file name dialog stays open until it holds a usable name or
    // is cancelled.
    for (;;) {
        const auto typed = FCtx.ui.ImageFileNameDialog();
        if (!typed)
            return TOutcome::Cancelled;
        const std::string name = std::filesystem::path(*typed).filename().string();
        if (!name.empty()) {
            ws.ImageType = UpperExtension(name);
            ws.ImageBaseName = name.substr(0, name.size() - ws.ImageType.size());
        }
        if (ws.ImageBaseName.empty()) {
            FCtx.ui.ErrorMessage("No file name provided");
            continue;
        }
        if (ws.ImageType.empty()) {
            ws.ImageType = ".JPG";
            if (!FCtx.ui.WarningOkCancel("Blank file extension changed to .JPG"))
                continue;
        }
        if (IsSupportedImageType(ws.ImageBaseName + ws.ImageType))
            break;
        FCtx.ui.ErrorMessage("Unsupported output file type (" + ws.ImageType + ")");
    }
    TFileDialogRequest request;
    request.title = "Save estimated data & images";
    request.filters = {{"VEK files", "*.VEK"}};
    request.defaultExtension = "VEK";
    request.mustExist = false;
    const auto chosen = FCtx.ui.SaveFileDialog(request);
    if (!chosen)
        return TOutcome::Cancelled;
    const std::filesystem::path folder = std::filesystem::path(*chosen).parent_path();
    TdataList& configs = *ws.EstimatedConfigsData;
    std::vector<std::string> names, paths;
    for (int i = 1; i <= configs.Count(); ++i) {
        names.push_back(ws.ImageBaseName + "_" + ZeroPadded(i, 3) + ws.ImageType);
        paths.push_back((folder / names.back()).string());
    }
    if (!MayReplaceFiles(FCtx.ui, paths))
        return TOutcome::Cancelled;
    const TImageProgress progress(FCtx.ui, FCtx.imageThreads, TImageProgress::TGauge::Hidden);
    for (int i = 1; i <= configs.Count(); ++i) {
        TSpecimen& c = configs[i - 1];
        c.setID("Estimated shape-" + std::to_string(i));
        c.setImageFn(names[static_cast<std::size_t>(i - 1)]);
        SaveImage(*(*ws.EstimatedPictures)[i - 1], paths[static_cast<std::size_t>(i - 1)]);
        progress.pump();
    }
    std::ostringstream out;
    WriteVekData(out, configs, [&progress] { progress.pump(); });
    SaveFileAtomic(*chosen, out.str());
    ws.EstimatesSaved = true;
    return TOutcome::Done;
}

TOutcome TEstimationWorkflow::SaveEstimatedConfigsClick()
{
    TWorkspace& ws = FCtx.ws;
    if (!ws.EstimatedConfigsData || ws.EstimatedConfigsData->empty())
        return TOutcome::Failed;
    const auto chosen = FCtx.ui.SaveFileDialog(LandmarkSaveRequest());
    if (!chosen)
        return TOutcome::Cancelled;
    const std::string ext = UpperExtension(*chosen);
    if (ext != ".VEK" && ext != ".QMX") {
        FCtx.ui.ErrorMessage("Unsupported file type");
        return TOutcome::Failed;
    }
    std::vector<const TSpecimen*> configs;
    for (const auto& c : *ws.EstimatedConfigsData)
        configs.push_back(c.get());
    const TBusyCursor busy(FCtx.ui);
    SaveAlignedData(configs, static_cast<int>(configs.front()->nLM()), *chosen, TAlignedKind::Estimated, kProgVersion);
    return TOutcome::Done;
}

} // namespace vek
