/*
 * Implements TUserActions. Most actions first check the core's state (busy, data present, or
 * `view().usable` for a command) and return Failed without showing a dialog when they cannot run.
 * Next they ask FUi for a file name and any confirmations, returning Cancelled at the first
 * dismissed dialog or "No". Last, they pass the answers to the matching FCore method and return
 * its TOutcome. The private ask* helpers build the TFileDialogRequest for each kind of file.
 * mayDiscardResults and mayReplace wrap the two recurring warnings; the replace question always
 * comes after the name is known and before the core call.
 */
#include "dialogs/widgets/useractions.h"

#include "app/estimationworkflow.h"
#include "app/imageworkflow.h"
#include "app/numberedfiles.h"
#include "app/shapeworkflow.h"
#include "app/vekoracore.h"
#include "dialogs/widgets/windowui.h"
#include "fileio/filenames.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "imaging/imagefiles.h"
#include "imaging/pictures.h"
#include "model/specimen.h"

#include <QImage>

#include <filesystem>
#include <tuple>

namespace vek {

namespace {
// Each pair is a dialog caption and its pattern. The open and save dialogs for landmark files
// share this list, so both offer the same two kinds.
const std::vector<std::pair<std::string, std::string>> kLandmarkFilters
    = {{"VEK files (*.VEK)", "*.VEK"}, {"QMX files (*.QMX)", "*.QMX"}};
} // namespace

// An empty UnsavedResults text means nothing would be lost, so no box is shown. Otherwise the user
// sees the core's text followed by, for example, "\nnot saved, load new data anyway?", and Yes
// lets the action go on.
bool TUserActions::mayDiscardResults(const char* toDo)
{
    const std::string unsaved = FCore.UnsavedResults();
    return unsaved.empty() || FUi.WarningYesNo(unsaved + "\nnot saved, " + toDo + " anyway?");
}

// An empty question from ReplaceFilesQuestion means there is nothing to ask, so the save goes on
// without a box; one Yes covers every path in the list.
bool TUserActions::mayReplace(const std::vector<std::string>& paths)
{
    const std::string question = ReplaceFilesQuestion(paths);
    return question.empty() || FUi.WarningYesNo(question);
}

std::optional<std::string> TUserActions::askLandmarkFile(const std::string& title)
{
    // The dialog starts in the folder of the last landmark file when it
    // still exists.
    const std::string lastDir
        = FCore.settings() ? StripTrailingSeparator(FCore.settings()->ReadString("Files", "Directory", "")) : "";
    TFileDialogRequest request;
    request.title = title;
    request.filters = kLandmarkFilters;
    std::error_code ec;
    // The error_code overload makes an unreadable or vanished path count as "not a folder" instead
    // of throwing; the request then carries no starting folder. Without settings, lastDir is empty
    // and the same happens.
    request.initialDir = !lastDir.empty() && std::filesystem::is_directory(lastDir, ec) ? lastDir : "";
    return FUi.OpenFileDialog(request);
}

std::optional<std::string> TUserActions::askSaveLandmarkFile()
{
    // No initialDir is set here, unlike the image and CSV dialogs, which start in the workspace's
    // LastDir.
    TFileDialogRequest request;
    request.title = "Save output file";
    request.filters = kLandmarkFilters;
    // A name typed without extension is a vek file: it reads back.
    request.defaultExtension = "VEK";
    request.mustExist = false;
    return FUi.SaveFileDialog(request);
}

// There is no default extension, so the typed extension picks the image type. The callers test
// IsSupportedImageType on the result before asking about replacing files.
std::optional<std::string> TUserActions::askImageFile(const std::string& title)
{
    TFileDialogRequest request;
    request.title = title;
    for (const TImageFilter& f : WritableImageFilters())
        request.filters.emplace_back(f.first, f.second);
    request.initialDir = FCore.workspace().LastDir();
    request.mustExist = false;
    return FUi.SaveFileDialog(request);
}

std::optional<std::string> TUserActions::askSaveFile(const std::string& title, const std::string& kind)
{
    TFileDialogRequest request;
    request.title = title;
    // With kind "CSV", this gives the filter "CSV files (*.CSV)" with pattern "*.CSV", and "CSV"
    // is added to a name typed without an extension.
    request.filters = {{kind + " files (*." + kind + ")", "*." + kind}};
    request.initialDir = FCore.workspace().LastDir();
    request.defaultExtension = kind;
    request.mustExist = false;
    return FUi.SaveFileDialog(request);
}

TOutcome TUserActions::OpenData()
{
    // No busy check comes before this dialog; OpenDataFile makes it after a file is chosen.
    const auto chosen = askLandmarkFile("Open data file");
    if (!chosen)
        return TOutcome::Cancelled;
    return OpenDataFile(*chosen);
}

TOutcome TUserActions::OpenDataFile(const std::string& fn)
{
    // The busy check comes before the question, so a running action never triggers a "discard?"
    // box.
    if (FCore.busy())
        return TOutcome::Failed;
    if (!mayDiscardResults("load new data"))
        return TOutcome::Cancelled;
    return FCore.OpenDataFile(fn);
}

TOutcome TUserActions::OpenTarget()
{
    if (FCore.busy())
        return TOutcome::Failed;
    // The optional is passed on as it is: a cancelled dialog reaches the core as nullopt, and the
    // core decides the outcome.
    return FCore.OpenTargetFile(askLandmarkFile("Open coordinates of target file"));
}

TOutcome TUserActions::OpenTargets()
{
    if (FCore.busy())
        return TOutcome::Failed;
    const auto chosen = askLandmarkFile("Open estimated configurations file");
    if (!chosen)
        return TOutcome::Cancelled;
    const TEstimates& estimates = FCore.workspace().estimates();
    // The question is asked only when estimated pictures exist and are not saved; a Yes or no
    // pictures goes on to the load.
    if (estimates.EstimatedPictures() && !estimates.EstimatesSaved()
        && !FUi.WarningYesNo("Estimated data and images\nnot saved, read new targets anyway?"))
        return TOutcome::Cancelled;
    return FCore.OpenEstimatesFile(*chosen);
}

TOutcome TUserActions::Unwarp()
{
    const TWorkspace& ws = FCore.workspace();
    TUnwarpRequest request;
    // No busy check is made here; the core action gets the workspace's memory budget and
    // covered-average choice as they stand.
    request.run.memoryBudget = ws.ImageMemory();
    request.coveredAverage = ws.CoveredAverage();
    return FCore.UnwarpImagesActionExecute(request);
}

TOutcome TUserActions::Average() { return FCore.AverageImagesActionExecute(); }

TOutcome TUserActions::Estimate()
{
    TEstimateRequest request;
    request.run.memoryBudget = FCore.workspace().ImageMemory();
    return FCore.EstimateImagesActionExecute(request);
}

TOutcome TUserActions::SaveConsensus()
{
    // Without a reference configuration there is no consensus to write, so no dialog is shown.
    if (FCore.busy() || !FCore.workspace().reference().RefConfig())
        return TOutcome::Failed;
    const auto chosen = askSaveLandmarkFile();
    return chosen ? FCore.SaveConsensusAs(*chosen) : TOutcome::Cancelled;
}

TOutcome TUserActions::SaveAligned()
{
    // Without aligned specimens there is nothing to write: no dialog.
    if (FCore.busy() || !FCore.workspace().reference().AlignedData())
        return TOutcome::Failed;
    const auto chosen = askSaveLandmarkFile();
    return chosen ? FCore.SaveAlignedAs(*chosen) : TOutcome::Cancelled;
}

TOutcome TUserActions::SaveEstimatedConfigs()
{
    if (FCore.busy() || !FCore.workspace().estimates().hasTargets())
        return TOutcome::Failed;
    const auto chosen = askSaveLandmarkFile();
    return chosen ? FCore.SaveEstimatedConfigsAs(*chosen) : TOutcome::Cancelled;
}

TOutcome TUserActions::SaveAllUnwarped()
{
    const TWorkspace& ws = FCore.workspace();
    if (FCore.busy() || !ws.images().UnwarpedPictures())
        return TOutcome::Failed;
    const auto chosen = askImageFile("Save image base name");
    if (!chosen)
        return TOutcome::Cancelled;
    // The replace question is asked only for a supported image type; any other name goes straight
    // to the core.
    if (IsSupportedImageType(*chosen) && !mayReplace(UnwarpedImagePaths(ws.data(), ws.images(), *chosen)))
        return TOutcome::Cancelled;
    return FCore.SaveAllUnwarpedAs(*chosen);
}

TOutcome TUserActions::SaveEstimates()
{
    const TEstimates& estimates = FCore.workspace().estimates();
    if (FCore.busy() || !estimates.EstimatedConfigsData() || !estimates.EstimatedPictures())
        return TOutcome::Failed;
    // Each target goes with its own image; the core says so when they do
    // not pair, before any dialog.
    const int nTargets = estimates.EstimatedConfigsData()->Count();
    if (estimates.EstimatedPictures()->CountImages() != nTargets || estimates.EstimatedPictures()->Count() != nTargets)
        return FCore.SaveEstimatesAs({});
    // The image file name dialog stays open until it holds a usable name or
    // is cancelled.
    std::string base = estimates.ImageBaseName(), type = estimates.ImageType();
    for (;;) {
        const auto typed = FUi.ImageFileNameDialog();
        if (!typed)
            return TOutcome::Cancelled;
        // Only the file name part is split into base and type; any folder typed with it is
        // dropped.
        const std::string name = std::filesystem::path(*typed).filename().string();
        if (!name.empty())
            std::tie(base, type) = EstimatedImageName(name);
        // An empty base shows an error and reopens the dialog.
        if (base.empty()) {
            FUi.ErrorMessage("No file name provided");
            continue;
        }
        // The type becomes ".JPG" before the question. After Cancel the dialog reopens, and a name
        // typed with its own extension then replaces this type.
        if (type.empty()) {
            type = ".JPG";
            if (!FUi.WarningOkCancel("Blank file extension changed to .JPG"))
                continue;
        }
        // A supported type ends the loop; otherwise the error is shown and the dialog reopens.
        if (IsSupportedImageType(base + type))
            break;
        FUi.ErrorMessage(UnsupportedOutputTypeText(base + type));
    }
    // The VEK file is asked for only after a usable image name exists; the request has no starting
    // folder.
    TFileDialogRequest request;
    request.title = "Save estimated data & images";
    request.filters = {{"VEK files", "*.VEK"}};
    request.defaultExtension = "VEK";
    request.mustExist = false;
    const auto chosen = FUi.SaveFileDialog(request);
    if (!chosen)
        return TOutcome::Cancelled;
    TSaveEstimatesRequest save;
    save.vekFile = *chosen;
    save.imageName = base + type;
    // The question covers the image paths derived from both the VEK file and the image name,
    // before anything is written.
    if (!mayReplace(EstimatedImagePathsFor(estimates, save.vekFile, save.imageName)))
        return TOutcome::Cancelled;
    return FCore.SaveEstimatesAs(save);
}

TOutcome TUserActions::SaveImage(const QImage& image)
{
    // A null image has nothing to save, so no dialog is shown.
    if (FCore.busy() || image.isNull())
        return TOutcome::Failed;
    const auto chosen = askImageFile("Save image file");
    return chosen ? FCore.SaveImageAs(image, *chosen) : TOutcome::Cancelled;
}

TOutcome TUserActions::OpenGroups()
{
    // The view decides whether the command is usable; the same check gates the other shape
    // variation saves with their own TCommand.
    if (!FCore.view().usable(TCommand::OpenGroups))
        return TOutcome::Failed;
    TFileDialogRequest request;
    request.title = "Open groups file";
    // "All files" lets a groups file with another extension be chosen.
    request.filters = {{"CSV files (*.CSV)", "*.CSV"}, {"All files (*)", "*"}};
    request.initialDir = FCore.workspace().LastDir();
    const auto chosen = FUi.OpenFileDialog(request);
    return chosen ? FCore.OpenGroupsFile(*chosen) : TOutcome::Cancelled;
}

TOutcome TUserActions::SavePcaScores()
{
    if (!FCore.view().usable(TCommand::PcaTables))
        return TOutcome::Failed;
    const auto chosen = askSaveFile("Save scores", "CSV");
    return chosen ? FCore.SavePcaScoresAs(*chosen) : TOutcome::Cancelled;
}

TOutcome TUserActions::SavePcaVariance()
{
    if (!FCore.view().usable(TCommand::PcaTables))
        return TOutcome::Failed;
    const auto chosen = askSaveFile("Save variance table", "CSV");
    return chosen ? FCore.SavePcaVarianceAs(*chosen) : TOutcome::Cancelled;
}

TOutcome TUserActions::SavePcaShapes(double sds)
{
    if (!FCore.view().usable(TCommand::PcaTables))
        return TOutcome::Failed;
    // The shapes go to a landmark file; sds is passed through unchanged.
    const auto chosen = askSaveLandmarkFile();
    if (!chosen)
        return TOutcome::Cancelled;
    TPcaShapesRequest request;
    request.file = *chosen;
    request.sds = sds;
    return FCore.SavePcaShapesAs(request);
}

TOutcome TUserActions::SavePcaEndImages(int component, double sds)
{
    if (!FCore.view().usable(TCommand::PcaImages))
        return TOutcome::Failed;
    const auto chosen = askImageFile("Save the images at the ends of PC" + std::to_string(component));
    if (!chosen)
        return TOutcome::Cancelled;
    TPcaEndImagesRequest request;
    request.component = component;
    request.sds = sds;
    // EndImagePaths derives the minus and plus file names from the one chosen name, and a single
    // question then covers both.
    std::tie(request.minusFile, request.plusFile) = EndImagePaths(*chosen);
    if (IsSupportedImageType(*chosen) && !mayReplace({request.minusFile, request.plusFile}))
        return TOutcome::Cancelled;
    return FCore.SavePcaEndImagesAs(request);
}

TOutcome TUserActions::SavePcaMorph(int component, double sds, int frames)
{
    if (!FCore.view().usable(TCommand::PcaImages))
        return TOutcome::Failed;
    // The morph is always saved as a GIF; "GIF" is added to a name typed without an extension.
    const auto chosen = askSaveFile("Save the morph along PC" + std::to_string(component), "GIF");
    if (!chosen)
        return TOutcome::Cancelled;
    TPcaMorphRequest request;
    request.component = component;
    request.file = *chosen;
    request.frames = frames;
    request.sds = sds;
    return FCore.SavePcaMorphAs(request);
}

TOutcome TUserActions::SaveGroupImages()
{
    if (!FCore.view().usable(TCommand::GroupImages))
        return TOutcome::Failed;
    // The folder and type of the name chosen: average-GROUP and mean-GROUP
    // of every group go there.
    const auto chosen = askImageFile("Save group images (their folder and type)");
    if (!chosen)
        return TOutcome::Cancelled;
    TGroupImagesRequest request;
    // Only the folder and extension of the chosen name are used. For "/x/foo.png", folder is "/x",
    // type is ".png", and "foo" is dropped.
    request.folder = std::filesystem::path(*chosen).parent_path().string();
    request.type = std::filesystem::path(*chosen).extension().string();
    if (IsSupportedImageType(*chosen) && !mayReplace(GroupImagePaths(FCore.workspace(), request)))
        return TOutcome::Cancelled;
    return FCore.SaveGroupImagesAs(request);
}

TOutcome TUserActions::ChangePage(TMode mode)
{
    // "No" leaves the page, the "Modes" item and the report as they were.
    if (FCore.busy() || !mayDiscardResults("change mode"))
        return TOutcome::Cancelled;
    return FCore.PageControlChange(mode);
}

TOutcome TUserActions::ChangeModesMenu(TMode mode)
{
    // The rule is the same as for ChangePage: a busy core or a "No" returns Cancelled before the
    // core is told.
    if (FCore.busy() || !mayDiscardResults("change mode"))
        return TOutcome::Cancelled;
    return FCore.ModeChangeMenu(mode);
}

bool TUserActions::MayQuit()
{
    // The questions are asked in order, and the first "No" stops the quit without asking the rest;
    // an empty list means the quit goes ahead.
    for (const std::string& question : FCore.QuitQuestions())
        if (!FUi.WarningYesNo(question))
            return false;
    return true;
}

} // namespace vek
