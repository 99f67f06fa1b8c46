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
#include "imaging/unwarp.h"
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

void TImageWorkflow::clear()
{
    FCtx.ws.UnwarpedPictures.reset();
    FCtx.ws.AverageBitmap.reset();
    FCtx.ws.UnwarpedSaved = FCtx.ws.AverageSaved = true; // nothing is left to save
}

TOutcome TImageWorkflow::UnwarpImagesActionExecute()
{
    TWorkspace& ws = FCtx.ws;
    if (!ws.Data || ws.Data->empty() || !ws.RefConfig)
        return TOutcome::Failed;
    FCtx.report("@H..... Unwarping .....");
    FCtx.report("Begin unwarping at:     " + now());
    const TImageProgress progress(FCtx.ui, FCtx.imageThreads);
    // A run, finished or not, leaves aligned data and images not saved.
    ws.AlignedSaved = false;
    ws.UnwarpedSaved = false;
    ws.UnwarpedPictures = std::make_unique<TPicturesList>();
    std::unique_ptr<Tmatrix> L;
    std::unique_ptr<TiVect> index;
    ComputeLMatrix(*ws.RefConfig, L, index);
    const TRefBounds unshifted = ws.RefBounds;
    ws.RefBounds.XMin += ws.DeltaX;
    ws.RefBounds.XMax += ws.DeltaX;
    ws.RefBounds.YMax += ws.DeltaY;
    ws.RefBounds.YMin += ws.DeltaY;
    try {
        const TUnwarpFrame frame
            = UnwarpFrame(ws.AveImageWidth, ws.AveImageHeight, ws.RefBounds.XMax, ws.RefBounds.YMax);
        std::vector<TUnwarpJob> jobs;
        for (auto& s : *ws.Data) {
            s->RestoreOrigScale();
            jobs.push_back(
                {s.get(), s->ImageFn().empty() ? std::string() : ResolveImageName(s->ImageFn(), ws.DataDir)});
        }
        ws.OutWidth = frame.OutWidth;
        ws.OutHeight = frame.OutHeight;
        const double perSpec = 100.0 / ws.nSpec;
        int current = 0;
        const TUnwarpControl control = progress.control([&](int rows, int total) {
            if (total > 0)
                progress.set(static_cast<int>(std::trunc(current * perSpec))
                    + static_cast<int>(std::nearbyint(perSpec * 0.75 * rows / total)));
        });
        UnwarpSpecimens(*ws.RefConfig, *L, *index, jobs, frame, control, [&](int i, std::unique_ptr<QImage> image) {
            ws.UnwarpedPictures->Add(std::move(image));
            current = i + 1;
            progress.set(static_cast<int>(std::trunc(current * perSpec)));
        });
    } catch (...) {
        ws.RefBounds = unshifted; // a run that stops can be started again as it was
        throw;
    }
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
    const TImageProgress progress(FCtx.ui, FCtx.imageThreads);
    FCtx.report("@H..... Image averaging .....");
    FCtx.report("Begin averaging at:     " + now());
    if (ws.UnwarpedPictures->CountImages() == 0) {
        FCtx.report("*** error: no unwarped pictures to average.");
        return TOutcome::Failed;
    }
    const int nSpec = std::max(ws.nSpec, 1);
    // the gauge shows the row being written, 0-based, so it stays below
    // 100 / nSpec: averaging is the last part of a run that counts specimens
    const TUnwarpControl control = progress.control([&progress, nSpec](int rows, int total) {
        if (total > 0)
            progress.set(std::max(0, rows - 1) * 100 / total / nSpec);
    });
    auto average = AverageImages(*ws.UnwarpedPictures, control);
    if (!average)
        return TOutcome::Failed; // images without pixels: nothing to average
    ws.OutWidth = average->width();
    ws.OutHeight = average->height();
    ws.AverageBitmap = std::move(average);
    ws.AverageSaved = false;
    FCtx.report("Completed averaging at: " + now());
    FCtx.view.setAction(TAction::AverageImages, false);
    FCtx.view.setAction(TAction::UnwarpImages, false);
    FCtx.view.setAction(TAction::PlotAverageImage, true);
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
        FCtx.ui.ErrorMessage(
            "Unsupported output file type (" + std::filesystem::path(*chosen).extension().string() + ")");
        return TOutcome::Failed;
    }
    ws.LastDir = FolderOf(*chosen);
    std::filesystem::path base(*chosen);
    const std::string ext = UpperExtension(base);
    base.replace_extension();
    const int n = ws.nSpec > 0 ? ws.nSpec : ws.UnwarpedPictures->Count();
    const int width = numberWidth(n);
    // A specimen without a photograph has no file.
    std::vector<std::pair<int, std::string>> files;
    for (int i = 1; i <= n && i <= ws.UnwarpedPictures->Count(); ++i)
        if ((*ws.UnwarpedPictures)[i - 1])
            files.emplace_back(i, base.string() + ZeroPadded(i, width) + ext);
    std::vector<std::string> paths;
    for (const auto& f : files)
        paths.push_back(f.second);
    if (!paths.empty() && !MayReplaceFiles(FCtx.ui, paths))
        return TOutcome::Cancelled;
    const TImageProgress progress(FCtx.ui, FCtx.imageThreads, TImageProgress::TGauge::Hidden);
    for (const auto& [i, path] : files) {
        if (const QImage* image = (*ws.UnwarpedPictures)[i - 1])
            SaveImage(*image, path);
        progress.pump();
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
        FCtx.ui.ErrorMessage("Unsupported output file type (" + UpperExtension(fileName) + ")");
        return TOutcome::Failed;
    }
    ws.LastDir = FolderOf(fileName);
    SaveImage(image, fileName);
    if (ws.AverageBitmap && image.cacheKey() == ws.AverageBitmap->cacheKey())
        ws.AverageSaved = true; // the average, or a copy of it
    return TOutcome::Done;
}

} // namespace vek
