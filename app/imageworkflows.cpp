// The image steps: measuring the photographs at load, unwarping them onto
// the reference, averaging, estimating an image for each target, and saving
// the images.

#include "app/actionsupport.h"
#include "app/userinterface.h"
#include "app/vekoracore.h"
#include "fileio/atomicfile.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "fileio/tokens.h"
#include "fileio/vekreader.h"
#include "fileio/vekwriter.h"
#include "imaging/imagefiles.h"
#include "imaging/pictures.h"
#include "imaging/unwarp.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/computehooks.h"
#include "numerics/matrix.h"
#include "numerics/procrustes.h"
#include "numerics/tps.h"
#include "report/datetimetext.h"

#include <QDateTime>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace vek {

namespace {

// Formats the current date and time through DateTimeText as a std::string, for the begin and end
// lines written to the report.
std::string now() { return DateTimeText(QDateTime::currentDateTime()).toStdString(); }

// Hides the gauge, restores the cursor and runs a last step on every way
// out of a long image step.
class TLongStep {
public:
    // The constructor resets the gauge to 0, shows it and sets the busy cursor. The destructor
    // runs the optional last step first and then hides the gauge and restores the cursor. It runs
    // on a normal return, an early return and an exception alike, so a long step can throw without
    // leaving the gauge up.
    TLongStep(TUserInterface& ui, std::function<void()> atEnd = {}) : FUi(ui), FAtEnd(std::move(atEnd))
    {
        FUi.SetProgress(0);
        FUi.ShowProgress(true);
        FUi.SetBusyCursor();
    }
    ~TLongStep()
    {
        if (FAtEnd)
            FAtEnd();
        FUi.ShowProgress(false);
        FUi.RestoreCursor();
    }
    // Copies are deleted: two copies would each run the last step and restore the cursor twice.
    TLongStep(const TLongStep&) = delete;
    TLongStep& operator=(const TLongStep&) = delete;

private:
    TUserInterface& FUi;
    std::function<void()> FAtEnd;
};

} // namespace

// Builds the control shared by the image runs. It uses the core's thread count, and messages are
// processed through the user interface so the window keeps responding during a run. The caller's
// callback receives rows done and rows total.
TUnwarpControl TVekoraCore::imageControl(std::function<void(int rowsDone, int rowsTotal)> progress)
{
    TUnwarpControl control;
    control.threads = imageThreads;
    control.processMessages = [this] { FUi.ProcessMessages(); };
    control.progress = std::move(progress);
    return control;
}

// Throws on 3D data before anything is measured. The totals it builds are divided by ws.nSpec, so
// a specimen without a photograph adds nothing but still counts. For example, widths 1000 and 800
// with one specimen lacking an image and nSpec 3 give an average width of 600.
void TVekoraCore::prepareSpecimens()
{
    double sumW = 0, sumH = 0;
    for (auto& s : *ws.Data) {
        if (s->nDims() == 3)
            throw EvekException("Error in file,\nprogram not yet ready for 3D data");
        // Every specimen's scale is saved, with or without an image, because the unwarp and
        // estimate runs call RestoreOrigScale on each specimen.
        s->SaveOrigScale();
        if (s->ImageFn().empty())
            continue;
        // The flag is set once any specimen names an image; OpenEstimates enables estimation only
        // when it is set.
        ws.Data->setAnyImages(true);
        const QSize size = MeasureImage(ResolveImageName(s->ImageFn(), ws.DataDir));
        report("Image size = " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        sumW += size.width();
        sumH += size.height();
    }
    // A specimen count of 0 gives sizes of 0 instead of dividing by zero.
    ws.AveImageWidth = ws.nSpec > 0 ? sumW / ws.nSpec : 0;
    ws.AveImageHeight = ws.nSpec > 0 ? sumH / ws.nSpec : 0;
}

void TVekoraCore::UnwarpImagesActionExecute()
{
    runAction([this] {
        // Without data or a reference configuration the action returns silently, and the last step
        // that marks results unsaved never runs.
        if (!ws.Data || ws.Data->empty() || !ws.RefConfig)
            return;
        report("@H..... Unwarping .....");
        report("Begin unwarping at:     " + now());
        // On every way out, including an error, the aligned data and the unwarped images are
        // marked not saved.
        TLongStep step(FUi, [this] {
            ws.AlignedSaved = false;
            ws.UnwarpedSaved = false;
        });
        // The old unwarped images are dropped before the run starts, so they are gone even when
        // the run fails.
        ws.UnwarpedPictures = std::make_unique<TPicturesList>();
        std::unique_ptr<Tmatrix> L;
        std::unique_ptr<TiVect> index;
        ComputeLMatrix(*ws.RefConfig, L, index);
        // The unshifted bounds are kept so that an error can put them back. On success the bounds
        // stay shifted by DeltaX and DeltaY.
        const TRefBounds unshifted = ws.RefBounds;
        ws.RefBounds.XMin += ws.DeltaX;
        ws.RefBounds.XMax += ws.DeltaX;
        ws.RefBounds.YMax += ws.DeltaY;
        ws.RefBounds.YMin += ws.DeltaY;
        try {
            // The output frame comes from the average photograph size and the shifted maximum
            // bounds.
            const TUnwarpFrame frame
                = UnwarpFrame(ws.AveImageWidth, ws.AveImageHeight, ws.RefBounds.XMax, ws.RefBounds.YMax);
            std::vector<TUnwarpJob> jobs;
            for (auto& s : *ws.Data) {
                s->RestoreOrigScale();
                // A specimen without a photograph gets an empty path and still takes its place in
                // the job list.
                jobs.push_back(
                    {s.get(), s->ImageFn().empty() ? std::string() : ResolveImageName(s->ImageFn(), ws.DataDir)});
            }
            ws.OutWidth = frame.OutWidth;
            ws.OutHeight = frame.OutHeight;
            // Each specimen gets an equal share of the gauge. Inside a specimen the row progress
            // fills 75% of that share. With nSpec 4 the share is 25; halfway through the second
            // specimen, current is 1 and the gauge reads 25 + round(9.375) = 34.
            const double perSpec = 100.0 / ws.nSpec;
            int current = 0;
            const TUnwarpControl control = imageControl([&](int rows, int total) {
                if (total > 0)
                    FUi.SetProgress(std::min(100,
                        static_cast<int>(std::trunc(current * perSpec))
                            + static_cast<int>(std::nearbyint(perSpec * 0.75 * rows / total))));
            });
            UnwarpSpecimens(*ws.RefConfig, *L, *index, jobs, frame, control, [&](int i, std::unique_ptr<QImage> image) {
                ws.UnwarpedPictures->Add(std::move(image));
                // After each delivered image the gauge jumps to the end of that specimen's share,
                // for example 50 after the second of four.
                current = i + 1;
                FUi.SetProgress(std::min(100, static_cast<int>(std::trunc(current * perSpec))));
            });
        } catch (...) {
            // The bounds are restored and the error is rethrown, so runAction still sees it.
            ws.RefBounds = unshifted; // a run that stops can be started again as it was
            throw;
        }
        report("Completed unwarping at: " + now());
        view.setAction(TAction::UnwarpImages, false);
        view.setAction(TAction::AverageImages, true);
        view.setAction(TAction::PlotUnwarpedImages, true);
    });
}

void TVekoraCore::AverageImagesActionExecute()
{
    runAction([this] {
        // A missing or empty list reports the error before the gauge is shown.
        if (!ws.UnwarpedPictures || ws.UnwarpedPictures->empty()) {
            report("*** error: no unwarped pictures to average.");
            return;
        }
        TLongStep step(FUi);
        report("@H..... Image averaging .....");
        report("Begin averaging at:     " + now());
        // The list can hold entries but no pixels, when every specimen lacked a photograph.
        if (ws.UnwarpedPictures->CountImages() == 0) {
            report("*** error: no unwarped pictures to average.");
            return;
        }
        // The divisor is kept at 1 or more so that an nSpec of 0 cannot divide by zero.
        const int nSpec = std::max(ws.nSpec, 1);
        // the gauge shows the row being written, 0-based, so it stays below
        // 100 / nSpec: averaging is the last part of a run that counts specimens
        const TUnwarpControl control = imageControl([this, nSpec](int rows, int total) {
            if (total > 0)
                FUi.SetProgress(std::min(100, std::max(0, rows - 1) * 100 / total / nSpec));
        });
        auto average = AverageImages(*ws.UnwarpedPictures, control);
        // A null average changes nothing, including the output size.
        if (!average)
            return; // images without pixels: nothing to average
        // The output size is taken from the average itself.
        ws.OutWidth = average->width();
        ws.OutHeight = average->height();
        ws.AverageBitmap = std::move(average);
        report("Completed averaging at: " + now());
        view.setAction(TAction::AverageImages, false);
        view.setAction(TAction::UnwarpImages, false);
        view.setAction(TAction::PlotAverageImage, true);
    });
}

void TVekoraCore::OpenEstimatesActionExecute()
{
    runAction([this] {
        // Old estimates and their actions are cleared before the dialog, so cancelling it leaves
        // estimation disabled.
        ws.EstimatedConfigsData.reset();
        // Estimation waits for a targets file that matches the data.
        view.setAction(TAction::EstimateImages, false);
        view.setControl(TControl::EstimateImagesBtn, false);
        view.setAction(TAction::PlotEstimatedConfigs, false);
        view.setLabel(TLabel::estimates_lab, "<-select targets");
        report("Clearing any previous configuration estimates.");
        TIniFile& ini = *ws.SettingsFile;
        const TFileDialogRequest request = LandmarkOpenRequest("Open estimated configurations file", ini, ws.LastDir);
        const auto chosen = FUi.OpenFileDialog(request);
        if (!chosen)
            return;
        ws.EstimatesFileName = *chosen;
        // The folder of the chosen file is stored in the settings under Files/Directory for the
        // next dialog.
        ini.WriteString("Files", "Directory", FolderOf(*chosen));
        int nLMfile = 0, nTargets = 0;
        TReadMeans means;
        ReadDataFile(ws.EstimatesFileName, ws.EstimatedConfigsData, nLMfile, nTargets, means, ReadContextFor(FUi));
        // When the reader returns no data but gives a stop reason, that reason becomes the error
        // text.
        if (!ws.EstimatedConfigsData && !means.stopReason.empty())
            throw EvekException(means.stopReason);
        if (!ws.EstimatedConfigsData || ws.EstimatedConfigsData->empty())
            throw EvekException("No target configuration in " + ws.EstimatesFileName);
        // The targets must have the same landmark count as the loaded data, or later fits would
        // not match.
        if (nLMfile != ws.nLM)
            throw EvekException("Number of landmarks in estimates (" + std::to_string(nLMfile)
                + ")\nnot same as in data (" + std::to_string(ws.nLM) + ").");
        view.setLabel(TLabel::estimates_lab, std::filesystem::path(ws.EstimatesFileName).filename().string());
        report("Estimates file: " + ws.EstimatesFileName);
        report("Number of estimates: " + std::to_string(nTargets));
        // Each target is put into the data's scale: mean centroid and mean centroid size times the
        // size factor.
        for (auto& t : *ws.EstimatedConfigsData)
            Rescale(*t, ws.MeanCentroidX, ws.MeanCentroidY, ws.MeanCsize * ws.SizeFactor);
        // Estimate actions are enabled only when the data has photographs to unwarp.
        if (ws.Data && ws.Data->AnyImages()) {
            view.setAction(TAction::EstimateImages, true);
            view.setControl(TControl::EstimateImagesBtn, true);
            view.setAction(TAction::PlotEstimatedConfigs, true);
        }
    });
}

void TVekoraCore::EstimateImagesActionExecute()
{
    runAction([this] {
        // Only the first target's landmark count is compared here; OpenEstimates has already
        // checked the file's count.
        if (!ws.Data || ws.Data->empty() || !ws.EstimatedConfigsData || ws.EstimatedConfigsData->empty()
            || static_cast<int>((*ws.EstimatedConfigsData)[0].nLM()) != ws.nLM)
            return; // no targets that match the data
        // A new list replaces earlier estimated images at the start of every run.
        ws.EstimatedPictures = std::make_unique<TPicturesList>();
        // A run that stops on an error keeps the images of the targets it
        // finished and can be started again; only a finished run moves on.
        TLongStep step(FUi, [this] { ws.RefConfig.reset(); });
        report("@H..... Estimate target images .....");
        // Every specimen needs its photograph; say which one has none before
        // anything is computed.
        int number = 0;
        // Specimens are numbered from 1 so the message can name which specimen, with its ID, has
        // no image.
        for (const auto& s : *ws.Data) {
            ++number;
            if (s->ImageFn().empty()) {
                const std::string text = "Specimen " + std::to_string(number) + " (ID=" + s->ID()
                    + ") names no image:\nno target image can be estimated.";
                // The report gets the message on one line, with the line break replaced by a
                // space.
                report("*** error: " + text.substr(0, text.find('\n')) + " " + text.substr(text.find('\n') + 1));
                FUi.ErrorMessage(text);
                return;
            }
        }
        TdataList& targets = *ws.EstimatedConfigsData;
        const int nTargets = targets.Count();
        const int nSpec = ws.Data->Count();
        // Each specimen of each target has an equal share. With 4 specimens and 2 targets the
        // share is 12.5.
        const double perSpec = 100.0 / (static_cast<double>(nSpec) * nTargets);
        TComputeHooks hooks; // the fit runs without the gauge
        hooks.SetBusyCursor = [this] { FUi.SetBusyCursor(); };
        hooks.RestoreCursor = [this] { FUi.RestoreCursor(); };
        hooks.ProcessMessages = [this] { FUi.ProcessMessages(); };
        hooks.ErrorMessage = [this](const std::string& text) { FUi.ErrorMessage(text); };
        for (int k = 1; k <= nTargets; ++k) {
            TSpecimen& T = targets[k - 1];
            report(" ");
            report("Least-squares alignment of coordinates to target configuration: " + std::to_string(k));
            // The fit works on a copy of the data, which stay in the
            // coordinates of their file.
            const auto copy = CopyOfData(*ws.Data);
            TdataList& data = *copy;
            std::unique_ptr<TdataList> aligned;
            TBounds bounds;
            // A failed fit ends the run; the images of the targets already finished stay in the
            // list.
            if (!lsfit2(ws.ReportProc, hooks, T, data, aligned, bounds))
                return;
            // The aligned copy is not used further and is freed at once.
            aligned.reset();
            // After the fit the target is rescaled again and its extent recomputed, and that
            // extent becomes the reference bounds.
            Rescale(T, ws.MeanCentroidX, ws.MeanCentroidY, ws.MeanCsize * ws.SizeFactor);
            T.MinMax();
            ws.RefBounds = {T.xMin(), T.yMax(), T.xMax(), T.yMin()};
            report("Unwarp specimens to target");
            std::unique_ptr<Tmatrix> L;
            std::unique_ptr<TiVect> index;
            ComputeLMatrix(T, L, index);
            // The frame is sized from the average photograph and this target's maximum
            // coordinates.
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
            // Only the running sum is kept, not the unwarped images themselves, so memory does not
            // grow with the number of specimens.
            TImageSum sum;
            const TUnwarpControl control = imageControl([&](int rows, int total) {
                if (total > 0)
                    FUi.SetProgress(std::min(
                        100, static_cast<int>(std::trunc(base + current * perSpec + perSpec * 0.75 * rows / total))));
            });
            UnwarpSpecimens(T, *L, *index, jobs, frame, control, [&](int j, std::unique_ptr<QImage> image) {
                if (image)
                    sum.add(*image); // each unwarped image goes as soon as it is added
                current = j + 1;
                FUi.SetProgress(std::min(100, static_cast<int>(std::trunc(base + current * perSpec))));
            });
            report("Average the unwarped images");
            // The sum is divided by every specimen, because the check above made sure each one has
            // a photograph.
            ws.EstimatedPictures->Add(sum.average(nSpec));
            FUi.SetProgress(std::min(100, k * 100 / nTargets));
        }
        // The image adjustments menu and estimation are disabled only after all targets are done.
        view.setMenu(TMenu::ImageAdjustments, false);
        view.setAction(TAction::EstimateImages, false);
        ws.EstimatesSaved = false;
        view.setAction(TAction::PlotEstimatedImages, true);
    });
}

namespace {
// The number width of saved unwarped images: round(log10(n) + 1) in single
// precision, so 1 digit for up to 3 images, 2 for 4 to 31, 3 for 32 to 316.
int numberWidth(int n) { return static_cast<int>(std::nearbyint(std::log10(static_cast<float>(n)) + 1.0f)); }

// Pads on the left with zeros up to the width and never cuts a longer number: 7 with width 3 gives
// "007", and 1234 gives "1234".
std::string zeroPadded(int i, int width)
{
    std::string s = std::to_string(i);
    while (static_cast<int>(s.size()) < width)
        s.insert(0, 1, '0');
    return s;
}
} // namespace

void TVekoraCore::SaveAllUnwarpedClick()
{
    runAction([this] {
        if (!ws.UnwarpedPictures)
            return;
        TFileDialogRequest request;
        request.title = "Save image base name";
        request.filters = WritableImageFilters();
        request.initialDir = ws.LastDir;
        request.mustExist = false;
        const auto chosen = FUi.SaveFileDialog(request);
        if (!chosen)
            return;
        if (!IsSupportedImageType(*chosen)) {
            FUi.ErrorMessage(
                "Unsupported output file type (" + std::filesystem::path(*chosen).extension().string() + ")");
            return;
        }
        ws.LastDir = FolderOf(*chosen);
        // The files are named base plus number plus extension. With base "img.png" and 10
        // specimens, numberWidth gives 2, so the names run from img01 to img10 with the extension
        // taken by UpperExtension.
        std::filesystem::path base(*chosen);
        const std::string ext = UpperExtension(base);
        base.replace_extension();
        const int n = ws.nSpec > 0 ? ws.nSpec : ws.UnwarpedPictures->Count();
        const int width = numberWidth(n);
        const TBusyCursor busy(FUi);
        // The loop stops at whichever is smaller, the specimen count or the number of images held.
        for (int i = 1; i <= n && i <= ws.UnwarpedPictures->Count(); ++i) {
            // A specimen without a photograph has no file.
            if (const QImage* image = (*ws.UnwarpedPictures)[i - 1])
                SaveImage(*image, base.string() + zeroPadded(i, width) + ext);
            // Messages are processed after each file so the window stays responsive during a long
            // save.
            FUi.ProcessMessages();
        }
        // The images are marked saved only after the loop ends without an error.
        ws.UnwarpedSaved = true;
    });
}

void TVekoraCore::SaveEstimatesClick()
{
    runAction([this] {
        if (!ws.EstimatedConfigsData || !ws.EstimatedPictures)
            return;
        // The image file name dialog stays open until it holds a usable name
        // or is cancelled.
        for (;;) {
            const auto typed = FUi.ImageFileNameDialog();
            if (!typed)
                return;
            const std::string name = std::filesystem::path(*typed).filename().string();
            // An empty file name keeps the base name and type from the previous save.
            if (!name.empty()) {
                ws.ImageType = UpperExtension(name);
                // The base name is the name minus the length of its extension. For example
                // "leaf.png" gives the base name "leaf".
                ws.ImageBaseName = name.substr(0, name.size() - ws.ImageType.size());
            }
            if (ws.ImageBaseName.empty()) {
                FUi.ErrorMessage("No file name provided");
                continue;
            }
            if (ws.ImageType.empty()) {
                // A blank extension becomes .JPG; cancelling the warning reopens the name dialog
                // instead of leaving.
                ws.ImageType = ".JPG";
                if (!FUi.WarningOkCancel("Blank file extension changed to .JPG"))
                    continue;
            }
            if (IsSupportedImageType(ws.ImageBaseName + ws.ImageType))
                break;
            FUi.ErrorMessage("Unsupported output file type (" + ws.ImageType + ")");
        }
        TFileDialogRequest request;
        request.title = "Save estimated data & images";
        request.filters = {{"VEK files", "*.VEK"}};
        request.defaultExtension = "VEK";
        request.mustExist = false;
        const auto chosen = FUi.SaveFileDialog(request);
        if (!chosen)
            return;
        // The images are written beside the chosen VEK file.
        const std::filesystem::path folder = std::filesystem::path(*chosen).parent_path();
        const TBusyCursor busy(FUi);
        TdataList& configs = *ws.EstimatedConfigsData;
        for (int i = 1; i <= configs.Count(); ++i) {
            TSpecimen& c = configs[i - 1];
            // IDs and image names are written into the estimated configurations themselves, so the
            // VEK data names the saved files, such as base_001.JPG.
            c.setID("Estimated shape-" + std::to_string(i));
            c.setImageFn(ws.ImageBaseName + "_" + zeroPadded(i, 3) + ws.ImageType);
            // Targets without an image get a name in the data but no file.
            if (i <= ws.EstimatedPictures->Count())
                if (const QImage* image = (*ws.EstimatedPictures)[i - 1])
                    SaveImage(*image, (folder / c.ImageFn()).string());
        }
        // The data are written into memory first and then to the file in one atomic save.
        std::ostringstream out;
        WriteVekData(out, configs, [this] { FUi.ProcessMessages(); });
        SaveFileAtomic(*chosen, out.str());
        ws.EstimatesSaved = true;
    });
}

bool TVekoraCore::SaveImageDialog(const QImage& image, std::string& fileName)
{
    // The result is true only when the image was written. fileName takes the chosen name even when
    // its type is then refused.
    bool written = false;
    runAction([&] {
        TFileDialogRequest request;
        request.title = "Save image file";
        request.filters = WritableImageFilters();
        request.initialDir = ws.LastDir;
        request.mustExist = false;
        const auto chosen = FUi.SaveFileDialog(request);
        if (!chosen)
            return;
        fileName = *chosen;
        if (!IsSupportedImageType(fileName)) {
            FUi.ErrorMessage("Unsupported output file type (" + UpperExtension(fileName) + ")");
            return;
        }
        ws.LastDir = FolderOf(fileName);
        SaveImage(image, fileName);
        written = true;
    });
    return written;
}

std::optional<std::string> CheckSizeFactor(double size)
{
    // A magnification of 0 collapses the specimens, a huge one overflows the
    // coordinates of the files written.
    if (!(size > 0 && size <= 1000))
        return "The size factor must be above 0 and at most 1000.";
    return std::nullopt;
}

std::optional<std::string> TVekoraCore::SetImageAdjustments(
    const std::string& x, const std::string& y, const std::string& size)
{
    // Each value is trimmed before parsing, but the error message quotes the input as typed.
    const auto dx = ParseInt(Trim(x));
    if (!dx)
        return "'" + x + "' is not a valid integer value";
    // Values are stored as soon as they parse. A valid x with an invalid y leaves DeltaX changed
    // and DeltaY unchanged.
    ws.DeltaX = *dx;
    const auto dy = ParseInt(Trim(y));
    if (!dy)
        return "'" + y + "' is not a valid integer value";
    ws.DeltaY = *dy;
    const auto f = ParseFloat(Trim(size));
    if (!f)
        return NotAFloatText(size);
    // The size factor is stored only after it passes the range check.
    if (const auto bad = CheckSizeFactor(*f))
        return bad;
    ws.SizeFactor = *f;
    return std::nullopt;
}

} // namespace vek
