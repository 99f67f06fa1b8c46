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
#include "imaging/workers.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/procrustes.h"
#include "numerics/tps.h"

#include <cmath>
#include <filesystem>
#include <optional>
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
    const TImageProgress progress(FCtx);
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
            ws.EstimatedPictures = std::make_unique<TPicturesList>(0);
            ws.RefConfig.reset();
            return TOutcome::Failed;
        }
    }
    TdataList& targets = *ws.EstimatedConfigsData;
    const int nTargets = targets.Count();
    const int nSpec = ws.Data->Count();
    const double perSpec = 100.0 / (static_cast<double>(nSpec) * nTargets);
    const TComputeHooks hooks = progress.fitHooks(); // the fit runs without the gauge
    // The run works on copies of the targets and of what it sets in the
    // workspace: a stop leaves everything as it was; a run that an error
    // stops keeps the images of the targets it finished, and the targets
    // worked on, and can be started again.
    auto pictures = std::make_unique<TPicturesList>(0);
    std::vector<std::unique_ptr<TSpecimen>> worked;
    TRefBounds bounds = ws.RefBounds;
    TUnwarpFrame lastFrame {ws.OutWidth, ws.OutHeight};
    auto commit = [&] {
        for (size_t k = 0; k < worked.size(); ++k) {
            TSpecimen& T = targets[static_cast<int>(k)];
            T.Copy(*worked[k]);
            T.setOrigCentroid(worked[k]->OrigCentroid());
            T.setOrigCsize(worked[k]->OrigCsize());
        }
        ws.EstimatedPictures = std::move(pictures);
        // No reference stays behind: each target is one only while it is
        // worked on.
        ws.RefConfig.reset();
        ws.RefBounds = bounds;
        ws.OutWidth = lastFrame.OutWidth;
        ws.OutHeight = lastFrame.OutHeight;
    };
    try {
        std::optional<TImageRunPlan> plan;
        TUnwarpFrame planned;
        for (int k = 1; k <= nTargets; ++k) {
            const std::string which = "Target " + std::to_string(k) + " of " + std::to_string(nTargets);
            progress.text(which + ": fitting");
            std::unique_ptr<TSpecimen> T;
            targets[k - 1].CopyTo(T);
            T->setOrigCentroid(targets[k - 1].OrigCentroid());
            T->setOrigCsize(targets[k - 1].OrigCsize());
            FCtx.report(" ");
            FCtx.report("Least-squares alignment of coordinates to target configuration: " + std::to_string(k));
            // The fit works on a copy of the data, which stay in the
            // coordinates of their file.
            const auto copy = CopyOfData(*ws.Data);
            TdataList& data = *copy;
            std::unique_ptr<TdataList> aligned;
            TBounds fitBounds;
            if (!lsfit2(FCtx.reportProc(), ws.DecimalChar, hooks, *T, data, aligned, fitBounds)) {
                commit();
                return TOutcome::Failed;
            }
            aligned.reset();
            Rescale(*T, ws.MeanCentroidX, ws.MeanCentroidY, ws.MeanCsize * ws.SizeFactor);
            T->MinMax();
            bounds = {T->xMin(), T->yMax(), T->xMax(), T->yMin()};
            FCtx.report("Unwarp specimens to target");
            std::unique_ptr<Tmatrix> L;
            std::unique_ptr<TiVect> index;
            ComputeLMatrix(*T, L, index, &hooks);
            const TUnwarpFrame frame = UnwarpFrame(ws.AveImageWidth, ws.AveImageHeight, T->xMax(), T->yMax());
            lastFrame = frame;
            std::vector<TUnwarpJob> jobs;
            for (auto& s : data) {
                s->RestoreOrigScale();
                jobs.push_back({s.get(), ResolveImageName(s->ImageFn(), ws.DataDir)});
            }
            if (!plan || frame.OutWidth != planned.OutWidth || frame.OutHeight != planned.OutHeight) {
                plan = PlanImageRun(FCtx, jobs, frame);
                planned = frame;
            }
            if (!plan) {
                commit();
                return TOutcome::Failed;
            }
            if (pictures->budget() != plan->imageBudget && pictures->empty())
                pictures = std::make_unique<TPicturesList>(plan->imageBudget);
            // The gauge moves on across the targets.
            const double base = (k - 1) * 100.0 / nTargets;
            TImageSum sum;
            TUnwarpRun run = progress.run();
            run.frame = frame;
            run.photographsAtOnce = plan->photographsAtOnce;
            run.sum = &sum; // each unwarped image goes as soon as it is added
            run.progress = [&](int done, double share) {
                progress.set(
                    static_cast<int>(std::trunc(base + done * perSpec + perSpec * 0.75 * (done < nSpec ? share : 0))));
                progress.text(which + ": unwarping " + std::to_string(std::min(done + 1, nSpec)) + " of "
                    + std::to_string(nSpec));
            };
            UnwarpSpecimens(*T, *L, *index, jobs, run);
            FCtx.report("Average the unwarped images");
            progress.text(which + ": averaging");
            pictures->Add(sum.average(nSpec, progress.control({})));
            worked.push_back(std::move(T));
            progress.set(k * 100 / nTargets);
        }
    } catch (const EvekStopped&) {
        throw;
    } catch (...) {
        commit();
        throw;
    }
    commit();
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
        FCtx.ui.ErrorMessage(UnsupportedOutputTypeText(ws.ImageBaseName + ws.ImageType));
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
    std::vector<std::string> paths;
    for (int i = 1; i <= configs.Count(); ++i)
        paths.push_back((folder / (ws.ImageBaseName + "_" + ZeroPadded(i, 3) + ws.ImageType)).string());
    if (!MayReplaceFiles(FCtx.ui, paths))
        return TOutcome::Cancelled;
    const TImageProgress progress(FCtx, TImageProgress::TGauge::Hidden);
    // A stop leaves the names as they were.
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& c : configs)
        names.emplace_back(c->ID(), c->ImageFn());
    try {
        for (int i = 1; i <= configs.Count(); ++i) {
            TSpecimen& c = configs[i - 1];
            c.setID("Estimated shape-" + std::to_string(i));
            c.setImageFn(ws.ImageBaseName + "_" + ZeroPadded(i, 3) + ws.ImageType);
        }
        // The images are encoded and written on the worker threads.
        const TPicturesList& pictures = *ws.EstimatedPictures;
        const int count = std::min(configs.Count(), pictures.Count());
        auto saving = [&](int done) {
            progress.text("Saving image " + std::to_string(std::min(done + 1, count)) + " of " + std::to_string(count));
            progress.pump();
        };
        saving(0);
        ParallelFor(
            count, FCtx.imageThreads,
            [&](int k) {
                if (pictures.HasImage(k))
                    SaveImage(pictures.get(k), paths[static_cast<size_t>(k)], &FCtx.stop);
            },
            saving, &FCtx.stop, TCaller::Waits);
        progress.text("Saving " + std::filesystem::path(*chosen).filename().string());
        std::ostringstream out;
        WriteVekData(out, configs, ws.DecimalChar, [&progress] {
            progress.pump();
            progress.checkStop();
        });
        progress.checkStop();
        SaveFileAtomic(*chosen, out.str());
    } catch (const EvekStopped&) {
        for (int i = 0; i < configs.Count() && i < static_cast<int>(names.size()); ++i) {
            configs[i].setID(names[static_cast<size_t>(i)].first);
            configs[i].setImageFn(names[static_cast<size_t>(i)].second);
        }
        throw;
    }
    ws.EstimatesSaved = true;
    return TOutcome::Done;
}

TOutcome TEstimationWorkflow::SaveEstimatedConfigsClick()
{
    TWorkspace& ws = FCtx.ws;
    if (!ws.EstimatedConfigsData || ws.EstimatedConfigsData->empty())
        return TOutcome::Failed;
    return SaveConfigsAs(
        FCtx, *ws.EstimatedConfigsData, static_cast<int>((*ws.EstimatedConfigsData)[0].nLM()), TAlignedKind::Estimated);
}

} // namespace vek
