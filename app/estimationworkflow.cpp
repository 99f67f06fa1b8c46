// The Targets page: the target configurations, an estimated image for each,
// and saving them.

#include "app/estimationworkflow.h"

#include "app/actioncontext.h"
#include "app/configfiles.h"
#include "app/datacopy.h"
#include "app/dataset.h"
#include "app/estimates.h"
#include "app/memoryplan.h"
#include "app/numberedfiles.h"
#include "app/reference.h"
#include "app/userinterface.h"
#include "app/workspace.h"
#include "fileio/atomicfile.h"
#include "fileio/filenames.h"
#include "fileio/inifile.h"
#include "fileio/vekwriter.h"
#include "imaging/average.h"
#include "imaging/imagefiles.h"
#include "imaging/memory.h"
#include "imaging/pictures.h"
#include "imaging/unwarp.h"
#include "model/progress.h"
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

std::pair<std::string, std::string> EstimatedImageName(const std::string& typed)
{
    // The folder is dropped first, then the upper-cased extension is cut off by its length:
    // "est.jpg" gives type ".JPG" and base "est".
    const std::string name = std::filesystem::path(typed).filename().string();
    const std::string type = UpperExtension(name);
    return {name.substr(0, name.size() - type.size()), type};
}

std::vector<std::string> EstimatedImagePathsFor(
    const TEstimates& estimates, const std::string& vekFile, const std::string& imageName)
{
    const auto [base, type] = EstimatedImageName(imageName);
    // One path per target, in the folder of the vek file; with no targets the list is empty.
    const int count = estimates.EstimatedConfigsData() ? estimates.EstimatedConfigsData()->Count() : 0;
    return EstimatedImagePaths(std::filesystem::path(vekFile).parent_path().string(), base, type, count);
}

void TEstimationWorkflow::discardImages() { FEstimates.discardImages(); }

void TEstimationWorkflow::clear() { FEstimates.clear(); }

TPlan TEstimationWorkflow::planOpenTargets(const std::string& fn)
{
    // The folder is remembered when the step is planned, before the file is read, so it is kept
    // even when the file is refused.
    if (TIniFile* ini = FCtx.settings())
        ini->WriteString("Files", "Directory", FolderOf(fn));
    FCtx.setLastDir(FolderOf(fn));
    auto file = std::make_shared<TConfigsFile>();
    // The mean centroid and size are captured by value here, so the step rescales to the data as
    // they stood when it was planned.
    const double cx = FData.MeanCentroidX(), cy = FData.MeanCentroidY();
    const double size = FData.MeanCsize() * FCtx.ws.SizeFactor();
    TStep step;
    step.run = [file, fn, cx, cy, size, nLM = FData.nLM(), decimal = FCtx.ws.DecimalChar()](TProgress& progress) {
        // The targets and their estimated images stay as they are until a
        // file that fits the data is read.
        *file = ReadConfigsFile(fn, nLM, "estimates", decimal, progress);
        // Each target is moved to the data's mean centroid and scaled to their mean size times the
        // size factor, so that the targets sit in the data's frame.
        for (auto& t : *file->configs)
            Rescale(*t, cx, cy, size);
    };
    step.commit = [this, file] {
        // The new targets replace the old ones, and the images estimated for
        // the old ones go with them.
        FCtx.report("Clearing any previous configuration estimates.");
        // The configurations are moved out of the shared file; the file name and count are
        // separate fields and stay readable for the reports below.
        FEstimates.setTargets(file->fileName, std::move(file->configs));
        FCtx.report("Estimates file: " + file->fileName);
        FCtx.report("Number of estimates: " + std::to_string(file->count));
        return TOutcome::Done;
    };
    return step;
}

namespace {
// What an estimation run gives its commit: the images of the targets it
// finished, and those targets as it left them.
struct TEstimationRun {
    std::unique_ptr<TdataList> data;
    std::unique_ptr<TdataList> targets;
    // Starts as an empty list with budget 0, so a run refused before its first target still
    // commits a list that is present but empty.
    std::unique_ptr<TPicturesList> pictures = std::make_unique<TPicturesList>(0);
    // Grows in step with pictures, one entry per target reached, so commitRun can copy the targets
    // back by position.
    std::unique_ptr<TdataList> worked = std::make_unique<TdataList>();
    TRefBounds bounds;
    TUnwarpFrame lastFrame;
    // Set when the fit or the memory plan refuses, or by keepPartial; commitRun then gets complete
    // = false.
    bool refused = false;
};
} // namespace

TPlan TEstimationWorkflow::planEstimate(const TEstimateRequest& request)
{
    const TdataList* targets = FEstimates.EstimatedConfigsData();
    // Only the first target's landmark count is compared with the data's.
    if (!FData.loaded() || !targets || targets->empty() || static_cast<int>((*targets)[0].nLM()) != FData.nLM())
        return TOutcome::Failed; // no targets that match the data
    FCtx.report("@H..... Estimate target images .....");
    // Every specimen needs its photograph; say which one has none before
    // anything is computed.
    int number = 0;
    // Specimens are numbered from 1 in data order; the first one without an image stops the check.
    for (const auto& s : *FData.Data()) {
        ++number;
        if (s->ImageFn().empty()) {
            const std::string text = "Specimen " + std::to_string(number) + " (ID=" + s->ID()
                + ") names no image:\nno target image can be estimated.";
            // The dialog text holds a line break; the report joins its two halves with a space.
            FCtx.report("*** error: " + text.substr(0, text.find('\n')) + " " + text.substr(text.find('\n') + 1));
            FCtx.ui.ErrorMessage(text);
            // refuseRun leaves an empty picture list, so images from an earlier run are no longer
            // shown.
            FEstimates.refuseRun();
            return TOutcome::Failed;
        }
    }
    // The run works on copies of the data and the targets: a stop leaves
    // everything as it was; a run that an error stops keeps the images of
    // the targets it finished, and the targets worked on, and can be started
    // again.
    auto r = std::make_shared<TEstimationRun>();
    r->data = CopyOfData(*FData.Data());
    r->targets = CopyOfData(*targets);
    // Starting from the reference's own bounds means a run that reaches no target hands dropConfig
    // the bounds it already had.
    r->bounds = FReference.RefBounds();
    // Starting from the last estimates' frame means a run that unwarps nothing leaves that frame
    // unchanged.
    r->lastFrame = {FEstimates.OutWidth(), FEstimates.OutHeight()};
    const double cx = FData.MeanCentroidX(), cy = FData.MeanCentroidY();
    const double size = FData.MeanCsize() * FCtx.ws.SizeFactor();
    const double aveW = FData.AveImageWidth(), aveH = FData.AveImageHeight();
    const std::string dataDir = FData.DataDir();
    // The context's memory hook, when set, takes the place of the system's figure.
    const std::int64_t available = FCtx.availableMemory ? FCtx.availableMemory() : AvailableMemoryBytes();

    TStep step;
    const char decimal = FCtx.ws.DecimalChar();
    step.run = [r, cx, cy, size, aveW, aveH, dataDir, available, request, decimal, report = FCtx.report](
                   TProgress& progress) {
        const int nTargets = r->targets->Count();
        const int nSpec = r->data->Count();
        // The gauge's share for one specimen of one target: 10 specimens and 4 targets give 2.5
        // percent.
        const double perSpec = 100.0 / (static_cast<double>(nSpec) * nTargets);
        std::optional<TImageRunPlan> plan;
        TUnwarpFrame planned;
        // k counts from 1 for the messages and the shard test; the lists are indexed with k - 1.
        for (int k = 1; k <= nTargets; ++k) {
            // A target outside the shard still gets an empty image and an unchanged copy of
            // itself, so pictures and worked stay aligned with the targets by position.
            if (request.shard && !InShard(k, *request.shard)) {
                // another shard's target: an empty entry keeps the numbers
                r->pictures->Add(QImage());
                std::unique_ptr<TSpecimen> untouched;
                (*r->targets)[k - 1].CopyTo(untouched);
                untouched->setOrigCentroid((*r->targets)[k - 1].OrigCentroid());
                untouched->setOrigCsize((*r->targets)[k - 1].OrigCsize());
                r->worked->Add(std::move(untouched));
                continue;
            }
            const std::string which = "Target " + std::to_string(k) + " of " + std::to_string(nTargets);
            progress.setText(which + ": fitting");
            std::unique_ptr<TSpecimen> T;
            const TSpecimen& target = (*r->targets)[k - 1];
            target.CopyTo(T);
            T->setOrigCentroid(target.OrigCentroid());
            T->setOrigCsize(target.OrigCsize());
            report(" ");
            report("Least-squares alignment of coordinates to target configuration: " + std::to_string(k));
            // The fit works on a copy of the data, which stay in the
            // coordinates of their file.
            const auto copy = CopyOfData(*r->data);
            TdataList& data = *copy;
            std::unique_ptr<TdataList> aligned;
            TBounds fitBounds;
            // A refused fit ends the run; pictures and worked then hold only the targets before k,
            // and the commit keeps those.
            if (!lsfit2(report, decimal, progress, *T, data, aligned, fitBounds)) {
                r->refused = true;
                return;
            }
            // The aligned copies are not used here and are freed at once, before the images take
            // memory.
            aligned.reset();
            Rescale(*T, cx, cy, size);
            T->MinMax();
            // The bounds are stored as xMin, yMax, xMax, yMin and are overwritten for each target,
            // so the last target reached gives the bounds the reference is left with.
            r->bounds = {T->xMin(), T->yMax(), T->xMax(), T->yMin()};
            report("Unwarp specimens to target");
            std::unique_ptr<Tmatrix> L;
            std::unique_ptr<TiVect> index;
            ComputeLMatrix(*T, L, index, &progress);
            const TUnwarpFrame frame = UnwarpFrame(aveW, aveH, T->xMax(), T->yMax());
            r->lastFrame = frame;
            std::vector<TUnwarpJob> jobs;
            for (auto& s : data) {
                // The fit changed the copies; each specimen goes back to its original scale before
                // its photograph is unwarped.
                s->RestoreOrigScale();
                jobs.push_back({s.get(), ResolveImageName(s->ImageFn(), dataDir)});
            }
            // The memory plan is made again only when this target's frame differs in size from the
            // one planned; targets with the same frame reuse it.
            if (!plan || frame.OutWidth != planned.OutWidth || frame.OutHeight != planned.OutHeight) {
                std::string refusal;
                plan = PlanImageRun(
                    jobs, frame, false, request.run.threads, request.run.memoryBudget, available, refusal);
                planned = frame;
                if (!plan) {
                    // The reason for the refusal goes to the progress message and the run stops
                    // with what it has.
                    progress.message(refusal);
                    r->refused = true;
                    return;
                }
            }
            // The picture list takes the planned budget only while it is still empty; once any
            // entry, shard placeholders included, is added, its budget stays.
            if (r->pictures->budget() != plan->imageBudget && r->pictures->empty())
                r->pictures = std::make_unique<TPicturesList>(plan->imageBudget);
            // The gauge moves on across the targets.
            const double base = (k - 1) * 100.0 / nTargets;
            TImageSum sum;
            TUnwarpRun run;
            run.threads = request.run.threads;
            run.stop = &progress.stopFlag();
            run.frame = frame;
            run.photographsAtOnce = plan->photographsAtOnce;
            run.sum = &sum; // each unwarped image goes as soon as it is added
            run.progress = [&](int done, double share) {
                // With base 25, perSpec 2.5, done 3 of 10 and share 0.4, this gives 25 + 7.5 +
                // 0.75 = 33.25, shown as 33; the share of the photograph in hand counts for three
                // quarters of its slot, and the value never exceeds 100.
                progress.setPercent(std::min(100,
                    static_cast<int>(std::trunc(base + done * perSpec + perSpec * 0.75 * (done < nSpec ? share : 0)))));
                // Shows the specimen in hand, done + 1, but never more than nSpec.
                progress.setText(which + ": unwarping " + std::to_string(std::min(done + 1, nSpec)) + " of "
                    + std::to_string(nSpec));
            };
            UnwarpSpecimens(*T, *L, *index, jobs, run);
            report("Average the unwarped images");
            progress.setText(which + ": averaging");
            TUnwarpControl control;
            control.threads = request.run.threads;
            control.stop = &progress.stopFlag();
            r->pictures->Add(sum.average(nSpec, control));
            r->worked->Add(std::move(T));
            // Integer percent at the end of target k: target 3 of 4 gives 75.
            progress.setPercent(k * 100 / nTargets);
        }
    };
    // Shared by commit and keepPartial: whatever the run reached is committed, complete only when
    // nothing refused, and the reference then drops its configuration using the bounds of the last
    // target reached.
    auto keep = [this, r] {
        FEstimates.commitRun(std::move(r->pictures), std::move(r->worked), r->lastFrame, !r->refused);
        // No reference stays behind: each target is one only while it is
        // worked on.
        FReference.dropConfig(r->bounds);
    };
    // A refused run still keeps its finished targets but reports failure; the adjustments are
    // fixed only after a full run.
    step.commit = [this, r, keep] {
        keep();
        if (r->refused)
            return TOutcome::Failed;
        FCtx.fixAdjustments();
        return TOutcome::Done;
    };
    step.keepPartial = [r, keep] {
        // Marked refused first, so the estimates kept stay incomplete and their saved flag is
        // unchanged.
        r->refused = true;
        keep();
    };
    return step;
}

TPlan TEstimationWorkflow::planSaveEstimates(const TSaveEstimatesRequest& request)
{
    const TdataList* configs = FEstimates.EstimatedConfigsData();
    const TPicturesList* pictures = FEstimates.EstimatedPictures();
    if (!configs || !pictures)
        return TOutcome::Failed;
    // Each target goes with its own image: a run that stopped part way has
    // images for the first targets only.
    const int nTargets = configs->Count();
    const int nImages = pictures->CountImages();
    // Both the number of entries and the number of images must equal the number of targets;
    // otherwise the save is refused with both counts named.
    if (nImages != nTargets || pictures->Count() != nTargets) {
        FCtx.ui.ErrorMessage("There are " + std::to_string(nImages) + " estimated images for "
            + std::to_string(nTargets) + " targets:\nestimate the images of these targets before saving them.");
        return TOutcome::Failed;
    }
    const auto [base, type] = EstimatedImageName(request.imageName);
    // A name with no base, such as ".jpg", is refused, as is a type the image writer does not
    // support.
    if (base.empty() || !IsSupportedImageType(base + type)) {
        FCtx.ui.ErrorMessage(UnsupportedOutputTypeText(base + type));
        return TOutcome::Failed;
    }
    const std::vector<std::string> paths = EstimatedImagePathsFor(FEstimates, request.vekFile, request.imageName);
    // The targets are written with their new names; the workspace's take
    // them once everything is written.
    std::vector<std::pair<std::string, std::string>> names;
    // The names go on a copy; the workspace's targets keep their old IDs and image names until the
    // commit.
    auto written = std::shared_ptr<TdataList>(CopyOfData(*configs));
    for (int i = 1; i <= written->Count(); ++i) {
        TSpecimen& c = (*written)[i - 1];
        // With i = 7, base "est" and type ".JPG": ID "Estimated shape-7", image "est_007.JPG".
        names.emplace_back("Estimated shape-" + std::to_string(i), base + "_" + ZeroPadded(i, 3) + type);
        c.setID(names.back().first);
        c.setImageFn(names.back().second);
    }
    TStep step;
    step.run = [this, paths, written, request, decimal = FCtx.ws.DecimalChar()](TProgress& progress) {
        // The images are written first, then the vek file; the stop checks during and after
        // writing it come before SaveFileAtomic, so a stop leaves the vek file on disk untouched.
        SaveNumberedImages(*FEstimates.EstimatedPictures(), paths, request.threads, progress);
        progress.setText("Saving " + std::filesystem::path(request.vekFile).filename().string());
        std::ostringstream out;
        WriteVekData(out, *written, decimal, [&progress] { progress.checkStop(); });
        progress.checkStop();
        SaveFileAtomic(request.vekFile, out.str());
    };
    // The names, base and type worked out when the step was planned become the workspace's.
    step.commit = [this, names, base = base, type = type] {
        FEstimates.markSaved(names, base, type);
        return TOutcome::Done;
    };
    return step;
}

TOutcome TEstimationWorkflow::SaveEstimatedConfigs(const std::string& fn)
{
    const TdataList* configs = FEstimates.EstimatedConfigsData();
    // With no targets there is no landmark count to write; the count is taken from the first
    // target.
    if (!configs || configs->empty())
        return TOutcome::Failed;
    // Written at once, without a step; the configs file writer reports its own errors through the
    // UI.
    if (!SaveConfigsFile(FCtx.ui, *configs, static_cast<int>((*configs)[0].nLM()), fn, TAlignedKind::Estimated))
        return TOutcome::Failed;
    return TOutcome::Done;
}

} // namespace vek
