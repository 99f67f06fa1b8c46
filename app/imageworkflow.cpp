// The image steps of the Consensus and Target pages: unwarping the
// photographs onto the reference, averaging, and saving the images.

#include "app/imageworkflow.h"

#include "app/actioncontext.h"
#include "app/actionsupport.h"
#include "app/imageprogress.h"
#include "app/viewstate.h"
#include "app/workspace.h"
#include "fileio/tokens.h"
#include "fileio/vekreader.h"
#include "imaging/average.h"
#include "imaging/imagefiles.h"
#include "imaging/pictures.h"
#include "imaging/spread.h"
#include "imaging/unwarp.h"
#include "imaging/workers.h"
#include "model/exception.h"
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

// A dialog that saves images, starting in the folder of the last one.
TFileDialogRequest imageSaveRequest(const std::string& title, const std::string& lastDir)
{
    TFileDialogRequest request;
    request.title = title;
    request.filters = WritableImageFilters();
    request.initialDir = lastDir;
    request.mustExist = false;
    return request;
}

// The number width of saved unwarped images: round(log10(n) + 1) in single
// precision, so 1 digit for up to 3 images, 2 for 4 to 31, 3 for 32 to 316.
int numberWidth(int n) { return static_cast<int>(std::nearbyint(std::log10(static_cast<float>(n)) + 1.0f)); }

} // namespace

TImageWorkflow::TImageWorkflow(TActionContext& ctx) : FCtx(ctx) { }

TImageWorkflow::~TImageWorkflow() = default;

void TImageWorkflow::clear()
{
    FCtx.ws.UnwarpedPictures.reset();
    FCtx.ws.AverageBitmap.reset();
    FCtx.ws.DeviationBitmap.reset();
    FCtx.ws.CoverageBitmap.reset();
    FCtx.ws.UnwarpedSaved = FCtx.ws.AverageSaved = true; // nothing is left to save
    FSum.reset();
    FSpread.reset();
    FSumOf = nullptr;
}

void TImageWorkflow::setSaveAsUnwarped(std::optional<std::string> chosenFile, bool keep)
{
    FSaveAs = std::move(chosenFile);
    FKeepSaved = keep;
}

TOutcome TImageWorkflow::UnwarpImagesActionExecute()
{
    TWorkspace& ws = FCtx.ws;
    if (!ws.Data || ws.Data->empty() || !ws.RefConfig)
        return TOutcome::Failed;
    if (FSaveAs && !IsSupportedImageType(*FSaveAs)) {
        FCtx.ui.ErrorMessage(UnsupportedOutputTypeText(*FSaveAs));
        return TOutcome::Failed;
    }
    FCtx.report("@H..... Unwarping .....");
    FCtx.report("Begin unwarping at:     " + now());
    const TImageProgress progress(FCtx);
    const int n = ws.nSpec > 0 ? ws.nSpec : ws.Data->Count();
    // The run works on its own copies: a stop leaves the workspace as it was;
    // an error keeps the images made before it.
    auto store = std::make_unique<TPicturesList>(0);
    std::vector<char> delivered(static_cast<size_t>(ws.Data->Count()), 0);
    std::vector<TUnwarpJob> jobs;
    TUnwarpFrame frame;
    auto sum = std::make_unique<TImageSum>();
    auto spread = FGatherSpread ? std::make_unique<TImageSpread>() : nullptr;
    try {
        std::unique_ptr<Tmatrix> L;
        std::unique_ptr<TiVect> index;
        const TComputeHooks hooks = progress.fitHooks();
        ComputeLMatrix(*ws.RefConfig, L, index, &hooks);
        TRefBounds bounds = ws.RefBounds;
        bounds.XMin += ws.DeltaX;
        bounds.XMax += ws.DeltaX;
        bounds.YMax += ws.DeltaY;
        bounds.YMin += ws.DeltaY;
        frame = UnwarpFrame(ws.AveImageWidth, ws.AveImageHeight, bounds.XMax, bounds.YMax);
        const auto data = CopyOfData(*ws.Data);
        for (auto& s : *data) {
            s->RestoreOrigScale();
            jobs.push_back(
                {s.get(), s->ImageFn().empty() ? std::string() : ResolveImageName(s->ImageFn(), ws.DataDir)});
        }
        const auto plan = PlanImageRun(FCtx, jobs, frame, spread != nullptr);
        if (!plan)
            return TOutcome::Failed; // refused before it started: nothing changes
        store = std::make_unique<TPicturesList>(plan->imageBudget);
        store->resize(static_cast<int>(jobs.size()));
        // "Save all unwarped images ..." as the images come
        std::filesystem::path base;
        std::string ext;
        int width = 0;
        if (FSaveAs) {
            base = *FSaveAs;
            ext = UpperExtension(base);
            base.replace_extension();
            width = numberWidth(n);
        }
        const double perSpec = 100.0 / n;
        TUnwarpRun run = progress.run();
        run.frame = frame;
        run.photographsAtOnce = plan->photographsAtOnce;
        run.sum = sum.get();
        run.spread = spread.get();
        run.progress = [&](int done, double share) {
            if (done >= n) {
                progress.set(100);
                return;
            }
            progress.set(static_cast<int>(std::trunc(done * perSpec))
                + static_cast<int>(std::nearbyint(perSpec * 0.75 * share)));
            progress.text("Unwarping " + std::to_string(done + 1) + " of " + std::to_string(n));
        };
        run.deliver = [&](int i, const QImage& image) {
            if (FSaveAs)
                SaveImage(image, base.string() + ZeroPadded(i + 1, width) + ext, &FCtx.stop);
            if (!FSaveAs || FKeepSaved)
                store->put(i, image);
            else
                store->putDropped(i, image.size());
            delivered[static_cast<size_t>(i)] = 1;
        };
        progress.text("Unwarping 1 of " + std::to_string(n));
        UnwarpSpecimens(*ws.RefConfig, *L, *index, jobs, run);
        progress.set(100);
        ws.RefBounds = bounds;
    } catch (const EvekStopped&) {
        throw;
    } catch (...) {
        // The images made before the error stay; a run, finished or not,
        // leaves the aligned data and the images not saved.
        size_t made = 0;
        while (made < jobs.size() && (jobs[made].imagePath.empty() || delivered[made]))
            ++made;
        store->resize(static_cast<int>(made));
        ws.UnwarpedPictures = std::move(store);
        FSum.reset();
        FSpread.reset();
        FSumOf = nullptr;
        ws.DeviationBitmap.reset();
        ws.CoverageBitmap.reset();
        if (frame.OutWidth > 0 || frame.OutHeight > 0) {
            ws.OutWidth = frame.OutWidth;
            ws.OutHeight = frame.OutHeight;
        }
        ws.AlignedSaved = false;
        ws.UnwarpedSaved = false;
        throw;
    }
    ws.UnwarpedPictures = std::move(store);
    FSum = std::move(sum);
    FSpread = std::move(spread);
    FSumOf = ws.UnwarpedPictures.get();
    ws.DeviationBitmap.reset();
    ws.CoverageBitmap.reset();
    ws.OutWidth = frame.OutWidth;
    ws.OutHeight = frame.OutHeight;
    ws.AlignedSaved = false;
    ws.UnwarpedSaved = FSaveAs.has_value();
    if (FSaveAs)
        ws.LastDir = FolderOf(*FSaveAs);
    FCtx.report("Completed unwarping at: " + now());
    FCtx.view.setAction(TAction::UnwarpImages, false);
    FCtx.view.setAction(TAction::AverageImages, true);
    FCtx.view.setAction(TAction::PlotUnwarpedImages, true);
    return TOutcome::Done;
}

TOutcome TImageWorkflow::AverageImagesActionExecute()
{
    TWorkspace& ws = FCtx.ws;
    if (!ws.UnwarpedPictures || ws.UnwarpedPictures->empty()) {
        FCtx.report("*** error: no unwarped pictures to average.");
        return TOutcome::Failed;
    }
    const TImageProgress progress(FCtx);
    FCtx.report("@H..... Image averaging .....");
    FCtx.report("Begin averaging at:     " + now());
    if (ws.UnwarpedPictures->CountImages() == 0) {
        FCtx.report("*** error: no unwarped pictures to average.");
        return TOutcome::Failed;
    }
    progress.text("Averaging");
    progress.pump();
    progress.checkStop();
    const int nSpec = std::max(ws.nSpec, 1);
    // the gauge shows the row being written, 0-based, so it stays below
    // 100 / nSpec: averaging is the last part of a run that counts specimens
    const TUnwarpControl control = progress.control([&progress, nSpec](int rows, int total) {
        if (total > 0)
            progress.set(std::max(0, rows - 1) * 100 / total / nSpec);
    });
    // The sums of the unwarp run give the average of its images without
    // reading them again.
    auto average = FSum && FSumOf == ws.UnwarpedPictures.get() ? FSum->average(FSum->count(), control)
                                                               : AverageImages(*ws.UnwarpedPictures, control);
    if (!average)
        return TOutcome::Failed; // images without pixels: nothing to average
    ws.OutWidth = average->width();
    ws.OutHeight = average->height();
    ws.AverageBitmap = std::move(average);
    ws.AverageSaved = false;
    averageFromTheSpread();
    if (!ws.DeviationBitmap) { // nothing more to make from the sums
        FSum.reset();
        FSpread.reset();
        FSumOf = nullptr;
    }
    if (ws.CoveredAverage && ws.DeviationBitmap)
        FCtx.report("Average of covered pixels only");
    FCtx.report("Completed averaging at: " + now());
    FCtx.view.setAction(TAction::AverageImages, false);
    FCtx.view.setAction(TAction::UnwarpImages, false);
    FCtx.view.setAction(TAction::PlotAverageImage, true);
    return TOutcome::Done;
}

bool TImageWorkflow::spreadOfTheImages() const
{
    const TWorkspace& ws = FCtx.ws;
    return FSum && FSpread && ws.UnwarpedPictures && FSumOf == ws.UnwarpedPictures.get() && FSum->count() > 0
        && FSpread->count() == FSum->count() && FSpread->complete();
}

void TImageWorkflow::averageFromTheSpread()
{
    TWorkspace& ws = FCtx.ws;
    ws.DeviationBitmap.reset();
    ws.CoverageBitmap.reset();
    if (!ws.AverageBitmap || !spreadOfTheImages())
        return;
    if (ws.CoveredAverage)
        ws.AverageBitmap = FSpread->coveredAverage(*FSum);
    ws.DeviationBitmap = FSpread->deviation(*FSum, ws.CoveredAverage);
    ws.CoverageBitmap = FSpread->coverage();
}

TOutcome TImageWorkflow::SetCoveredAverage(bool on)
{
    TWorkspace& ws = FCtx.ws;
    if (ws.CoveredAverage == on)
        return TOutcome::Done;
    ws.CoveredAverage = on;
    if (!ws.AverageBitmap || !spreadOfTheImages())
        return TOutcome::Done; // the next average follows it
    ws.AverageBitmap = FSum->average(FSum->count());
    averageFromTheSpread();
    ws.AverageSaved = false;
    FCtx.report(on ? "Average of covered pixels only" : "Average of all images at every pixel");
    return TOutcome::Done;
}

TOutcome TImageWorkflow::SaveAllUnwarpedClick()
{
    TWorkspace& ws = FCtx.ws;
    if (!ws.UnwarpedPictures)
        return TOutcome::Failed;
    const auto chosen = FCtx.ui.SaveFileDialog(imageSaveRequest("Save image base name", ws.LastDir));
    if (!chosen)
        return TOutcome::Cancelled;
    if (!IsSupportedImageType(*chosen)) {
        FCtx.ui.ErrorMessage(UnsupportedOutputTypeText(*chosen));
        return TOutcome::Failed;
    }
    const std::string lastDir = ws.LastDir;
    ws.LastDir = FolderOf(*chosen);
    std::filesystem::path base(*chosen);
    const std::string ext = UpperExtension(base);
    base.replace_extension();
    const TPicturesList& pictures = *ws.UnwarpedPictures;
    const int n = ws.nSpec > 0 ? ws.nSpec : pictures.Count();
    const int width = numberWidth(n);
    const int count = std::min(n, pictures.Count());
    // A specimen without a photograph has no file.
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k)
        if (pictures.HasImage(k))
            paths.push_back(base.string() + ZeroPadded(k + 1, width) + ext);
    if (!paths.empty() && !MayReplaceFiles(FCtx.ui, paths))
        return TOutcome::Cancelled;
    const TImageProgress progress(FCtx, TImageProgress::TGauge::Hidden);
    // The images are encoded and written on the worker threads, in order of
    // their numbers; a spilled image is read back by the thread that writes it.
    auto saving = [&](int done) {
        progress.text("Saving image " + std::to_string(std::min(done + 1, count)) + " of " + std::to_string(count));
        progress.pump();
    };
    saving(0);
    try {
        ParallelFor(
            count, FCtx.imageThreads,
            [&](int k) {
                // A specimen without a photograph has no file.
                if (!pictures.HasImage(k))
                    return;
                const QImage image = pictures.get(k);
                if (image.isNull())
                    throw EvekException("The unwarped images were written as they were made and are not kept.");
                SaveImage(image, base.string() + ZeroPadded(k + 1, width) + ext, &FCtx.stop);
            },
            saving, &FCtx.stop, TCaller::Waits);
    } catch (const EvekStopped&) {
        ws.LastDir = lastDir;
        throw;
    }
    ws.UnwarpedSaved = true;
    return TOutcome::Done;
}

TOutcome TImageWorkflow::SaveImageDialog(const QImage& image, std::string& fileName)
{
    TWorkspace& ws = FCtx.ws;
    const auto chosen = FCtx.ui.SaveFileDialog(imageSaveRequest("Save image file", ws.LastDir));
    if (!chosen)
        return TOutcome::Cancelled;
    fileName = *chosen;
    if (!IsSupportedImageType(fileName)) {
        FCtx.ui.ErrorMessage(UnsupportedOutputTypeText(fileName));
        return TOutcome::Failed;
    }
    ws.LastDir = FolderOf(fileName);
    SaveImage(image, fileName);
    if (ws.AverageBitmap && image.cacheKey() == ws.AverageBitmap->cacheKey())
        ws.AverageSaved = true; // the average, or a copy of it
    return TOutcome::Done;
}

} // namespace vek
