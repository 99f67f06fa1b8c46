// The image steps of the Consensus and Target pages: unwarping the
// photographs onto the reference, averaging, and saving the images.

#include "app/imageworkflow.h"

#include "app/actioncontext.h"
#include "app/configfiles.h"
#include "app/datacopy.h"
#include "app/dataset.h"
#include "app/imageresults.h"
#include "app/memoryplan.h"
#include "app/numberedfiles.h"
#include "app/reference.h"
#include "app/userinterface.h"
#include "app/workspace.h"
#include "fileio/filenames.h"
#include "imaging/average.h"
#include "imaging/imagefiles.h"
#include "imaging/memory.h"
#include "imaging/pictures.h"
#include "imaging/spread.h"
#include "imaging/unwarp.h"
#include "model/exception.h"
#include "model/progress.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/tps.h"
#include "report/datetimetext.h"

#include <QDateTime>

#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

namespace vek {

namespace {

std::string now() { return DateTimeText(QDateTime::currentDateTime()).toStdString(); }

// What an unwarp run gives its commit: its images as they come, with the
// sums of the average.
struct TUnwarpRunResult {
    std::unique_ptr<TdataList> data; // the specimens the jobs point into
    std::vector<TUnwarpJob> jobs;
    std::vector<char> delivered;
    std::unique_ptr<TPicturesList> store = std::make_unique<TPicturesList>(0);
    std::unique_ptr<TImageSum> sum = std::make_unique<TImageSum>();
    std::unique_ptr<TImageSpread> spread;
    TUnwarpFrame frame;
    TRefBounds bounds;
    bool refused = false; // it could not start: nothing changes
};

// The sums of the images hold their spread, for the covered average and the
// standard deviation and coverage images.
bool spreadOf(const TImageResults& images)
{
    const TImageSum* sum = images.sum();
    const TImageSpread* spread = images.spread();
    return sum && spread && sum->count() > 0 && spread->count() == sum->count() && spread->complete();
}

// The average of images from their sums, with the covered average when it is
// asked for and the standard deviation and coverage images when there is a
// spread.
struct TAverages {
    std::unique_ptr<QImage> average, deviation, coverage;
};
void fromTheSpread(const TImageResults& images, bool covered, TAverages& out)
{
    if (!out.average || !spreadOf(images))
        return;
    if (covered)
        out.average = images.spread()->coveredAverage(*images.sum());
    out.deviation = images.spread()->deviation(*images.sum(), covered);
    out.coverage = images.spread()->coverage();
}

} // namespace

void TImageWorkflow::clear() { FImages.clear(); }

std::vector<std::string> UnwarpedImagePaths(
    const TDataSet& data, const TImageResults& images, const std::string& chosen)
{
    const TPicturesList* pictures = images.UnwarpedPictures();
    if (!pictures)
        return {};
    return NumberedImagePaths(chosen, data.nSpec() > 0 ? data.nSpec() : pictures->Count(), *pictures);
}

TPlan TImageWorkflow::planUnwarp(const TUnwarpRequest& request)
{
    if (!FData.loaded() || !FReference.RefConfig())
        return TOutcome::Failed;
    if (request.saveAs && !IsSupportedImageType(*request.saveAs)) {
        FCtx.ui.ErrorMessage(UnsupportedOutputTypeText(*request.saveAs));
        return TOutcome::Failed;
    }
    FCtx.report("@H..... Unwarping .....");
    FCtx.report("Begin unwarping at:     " + now());
    const int n = FData.nSpec() > 0 ? FData.nSpec() : FData.Data()->Count();
    // The run works on its own copies: a stop leaves the workspace as it was;
    // an error keeps the images made before it.
    auto r = std::make_shared<TUnwarpRunResult>();
    r->data = CopyOfData(*FData.Data());
    if (request.gatherSpread)
        r->spread = std::make_unique<TImageSpread>();
    std::shared_ptr<TSpecimen> ref;
    {
        std::unique_ptr<TSpecimen> copy;
        FReference.RefConfig()->CopyTo(copy);
        ref = std::move(copy);
    }
    r->bounds = FReference.RefBounds();
    const TImageAdjustments adjust = FCtx.ws.adjustments();
    r->bounds.XMin += adjust.DeltaX;
    r->bounds.XMax += adjust.DeltaX;
    r->bounds.YMax += adjust.DeltaY;
    r->bounds.YMin += adjust.DeltaY;
    const double aveW = FData.AveImageWidth(), aveH = FData.AveImageHeight();
    const std::string dataDir = FData.DataDir();
    const std::int64_t available = FCtx.availableMemory ? FCtx.availableMemory() : AvailableMemoryBytes();

    TStep step;
    step.run = [r, ref, n, aveW, aveH, dataDir, available, request](TProgress& progress) {
        std::unique_ptr<Tmatrix> L;
        std::unique_ptr<TiVect> index;
        ComputeLMatrix(*ref, L, index, &progress);
        r->frame = UnwarpFrame(aveW, aveH, r->bounds.XMax, r->bounds.YMax);
        int number = 0;
        for (auto& s : *r->data) {
            s->RestoreOrigScale();
            // a specimen of another shard is passed over as one without photograph
            const bool mine = !request.shard || InShard(++number, *request.shard);
            r->jobs.push_back(
                {s.get(), s->ImageFn().empty() || !mine ? std::string() : ResolveImageName(s->ImageFn(), dataDir)});
        }
        r->delivered.assign(r->jobs.size(), 0);
        std::string refusal;
        const auto plan = PlanImageRun(
            r->jobs, r->frame, r->spread != nullptr, request.run.threads, request.run.memoryBudget, available, refusal);
        if (!plan) {
            progress.message(refusal);
            r->refused = true; // refused before it started: nothing changes
            return;
        }
        r->store = std::make_unique<TPicturesList>(plan->imageBudget);
        r->store->resize(static_cast<int>(r->jobs.size()));
        // "Save all unwarped images ..." as the images come
        const std::optional<TNumberedNames> names
            = request.saveAs ? std::optional<TNumberedNames>(std::in_place, *request.saveAs, n) : std::nullopt;
        const double perSpec = 100.0 / n;
        TUnwarpRun run;
        run.threads = request.run.threads;
        run.stop = &progress.stopFlag();
        run.frame = r->frame;
        run.photographsAtOnce = plan->photographsAtOnce;
        run.sum = r->sum.get();
        run.spread = r->spread.get();
        run.progress = [&](int done, double share) {
            if (done >= n) {
                progress.setPercent(100);
                return;
            }
            progress.setPercent(std::min(100,
                static_cast<int>(std::trunc(done * perSpec))
                    + static_cast<int>(std::nearbyint(perSpec * 0.75 * share))));
            progress.setText("Unwarping " + std::to_string(done + 1) + " of " + std::to_string(n));
        };
        run.deliver = [&](int i, const QImage& image) {
            if (names)
                vek::SaveImage(image, (*names)(i + 1), &progress.stopFlag());
            if (!names || request.keepImages)
                r->store->put(i, image);
            else
                r->store->putDropped(i, image.size());
            r->delivered[static_cast<size_t>(i)] = 1;
        };
        progress.setText("Unwarping 1 of " + std::to_string(n));
        UnwarpSpecimens(*ref, *L, *index, r->jobs, run);
        progress.setPercent(100);
    };
    step.commit = [this, r, request] {
        if (r->refused)
            return TOutcome::Failed;
        FReference.setBounds(r->bounds);
        FReference.markAlignedSaved(false);
        FImages.commitUnwarp(std::move(r->store), std::move(r->sum), std::move(r->spread), r->frame,
            request.saveAs.has_value(), request.coveredAverage, FReference.configGeneration());
        if (request.saveAs)
            FCtx.setLastDir(FolderOf(*request.saveAs));
        FCtx.report("Completed unwarping at: " + now());
        return TOutcome::Done;
    };
    // The images made before the error stay; a run, finished or not, leaves
    // the aligned data and the images not saved.
    step.keepPartial = [this, r] {
        size_t made = 0;
        while (made < r->jobs.size() && (r->jobs[made].imagePath.empty() || r->delivered[made]))
            ++made;
        r->store->resize(static_cast<int>(made));
        FImages.keepPartialUnwarp(std::move(r->store), r->frame);
        FReference.markAlignedSaved(false);
    };
    return step;
}

TPlan TImageWorkflow::planAverage(const TImageRunRequest& request)
{
    const TPicturesList* pictures = FImages.UnwarpedPictures();
    if (!pictures || pictures->empty()) {
        FCtx.report("*** error: no unwarped pictures to average.");
        return TOutcome::Failed;
    }
    FCtx.report("@H..... Image averaging .....");
    FCtx.report("Begin averaging at:     " + now());
    if (pictures->CountImages() == 0) {
        FCtx.report("*** error: no unwarped pictures to average.");
        return TOutcome::Failed;
    }
    auto out = std::make_shared<TAverages>();
    const int nSpec = std::max(FData.nSpec(), 1);
    const bool covered = FImages.coveredAverage();
    TStep step;
    step.run = [this, out, nSpec, covered, request](TProgress& progress) {
        progress.setText("Averaging");
        progress.checkStop();
        // the gauge shows the row being written, 0-based, so it stays below
        // 100 / nSpec: averaging is the last part of a run that counts specimens
        TUnwarpControl control;
        control.threads = request.threads;
        control.stop = &progress.stopFlag();
        control.progress = [&progress, nSpec](int rows, int total) {
            if (total > 0)
                progress.setPercent(std::min(100, std::max(0, rows - 1) * 100 / total / nSpec));
        };
        // The sums of the unwarp run give the average of its images without
        // reading them again.
        const TImageSum* sum = FImages.sum();
        out->average = sum && sum->count() > 0 ? sum->average(sum->count(), control)
                                               : AverageImages(*FImages.UnwarpedPictures(), control);
        fromTheSpread(FImages, covered, *out);
    };
    step.commit = [this, out, covered] {
        if (!out->average)
            return TOutcome::Failed; // images without pixels: nothing to average
        const bool spread = out->deviation != nullptr;
        FImages.commitAverage(std::move(out->average), std::move(out->deviation), std::move(out->coverage));
        if (covered && spread)
            FCtx.report("Average of covered pixels only");
        FCtx.report("Completed averaging at: " + now());
        return TOutcome::Done;
    };
    return step;
}

TOutcome TImageWorkflow::SetCoveredAverage(bool on)
{
    if (FImages.coveredAverage() == on)
        return TOutcome::Done;
    FImages.setCoveredAverage(on);
    if (!FImages.AverageBitmap() || !spreadOf(FImages))
        return TOutcome::Done; // the next average follows it
    TAverages out;
    out.average = FImages.sum()->average(FImages.sum()->count());
    fromTheSpread(FImages, on, out);
    FImages.commitAverage(std::move(out.average), std::move(out.deviation), std::move(out.coverage));
    FCtx.report(on ? "Average of covered pixels only" : "Average of all images at every pixel");
    return TOutcome::Done;
}

TPlan TImageWorkflow::planSaveAll(const std::string& chosenName, unsigned threads)
{
    if (!FImages.UnwarpedPictures())
        return TOutcome::Failed;
    if (!IsSupportedImageType(chosenName)) {
        FCtx.ui.ErrorMessage(UnsupportedOutputTypeText(chosenName));
        return TOutcome::Failed;
    }
    const std::vector<std::string> paths = UnwarpedImagePaths(FData, FImages, chosenName);
    TStep step;
    step.run = [this, paths, threads](
                   TProgress& progress) { SaveNumberedImages(*FImages.UnwarpedPictures(), paths, threads, progress); };
    step.commit = [this, chosenName] {
        FImages.markUnwarpedSaved();
        FCtx.setLastDir(FolderOf(chosenName));
        return TOutcome::Done;
    };
    return step;
}

TOutcome TImageWorkflow::SaveImage(const QImage& image, const std::string& fileName)
{
    if (!IsSupportedImageType(fileName)) {
        FCtx.ui.ErrorMessage(UnsupportedOutputTypeText(fileName));
        return TOutcome::Failed;
    }
    FCtx.setLastDir(FolderOf(fileName));
    vek::SaveImage(image, fileName);
    if (FImages.AverageBitmap() && image.cacheKey() == FImages.AverageBitmap()->cacheKey())
        FImages.markAverageSaved(); // the average, or a copy of it
    return TOutcome::Done;
}

} // namespace vek
