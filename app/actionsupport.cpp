/*
 * Helpers shared by the workflows: a working copy of a data set that a failed computation can
 * throw away, placing a configuration at a given centroid and size, and the open and save dialogs
 * for vek and QMX landmark files. MayReplaceFiles asks once before numbered files are overwritten.
 * OpenConfigsFile ties several pieces together: LandmarkOpenRequest seeds the dialog from the
 * settings, the chosen folder is written back, ReadContextFor routes the reader's messages to the
 * user interface, and each refusal becomes an EvekException.
 */
#include "app/actionsupport.h"

#include "app/actioncontext.h"
#include "app/version.h"
#include "app/workspace.h"
#include "fileio/filenames.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "fileio/vekreader.h"
#include "model/exception.h"
#include "model/specimen.h"

#include <filesystem>

namespace vek {

void Rescale(TSpecimen& s, double cx, double cy, double size)
{
    // The recorded centroid and size are overwritten before RestoreOrigScale, so restoring moves
    // the configuration to the new values; reversing the order would restore the old scale.
    s.setOrigCentroid({cx, cy, 0});
    s.setOrigCsize(size);
    s.RestoreOrigScale();
}

std::unique_ptr<TdataList> CopyOfData(const TdataList& data)
{
    auto copy = std::make_unique<TdataList>();
    copy->setAnyImages(data.AnyImages());
    for (const auto& s : data) {
        std::unique_ptr<TSpecimen> c;
        s->CopyTo(c);
        // The recorded centroid and size are set on the copy explicitly, so it can be brought back
        // to the file's scale just like the original.
        c->setOrigCentroid(s->OrigCentroid());
        c->setOrigCsize(s->OrigCsize());
        copy->Add(std::move(c));
    }
    return copy;
}

bool MayReplaceFiles(TUserInterface& ui, const std::vector<std::string>& paths)
{
    int existing = 0;
    for (const std::string& p : paths) {
        std::error_code ec;
        // A path whose check fails (error code set) counts as not existing.
        existing += std::filesystem::exists(p, ec) ? 1 : 0;
    }
    // An empty list returns here, before paths.front() is read.
    if (existing == 0)
        return true;
    const auto name = [](const std::string& p) { return std::filesystem::path(p).filename().string(); };
    std::string names = name(paths.front());
    // For example, if 3 of unw01.JPG to unw12.JPG exist, the text reads "3 files of the names
    // unw01.JPG to unw12.JPG exist already." A single path names only itself.
    if (paths.size() > 1)
        names += " to " + name(paths.back());
    const std::string text = existing == 1
        ? "1 file of the names " + names + " exists already.\nReplace it?"
        : std::to_string(existing) + " files of the names " + names + " exist already.\nReplace them?";
    return ui.WarningYesNo(text);
}

std::string FolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // "data/a.vek" gives "data/"; a bare "a.vek" has no parent and gives "".
    return folder.empty() ? std::string() : folder + '/';
}

namespace {
const std::vector<std::pair<std::string, std::string>> kLandmarkFilters
    = {{"VEK files (*.VEK)", "*.VEK"}, {"QMX files (*.QMX)", "*.QMX"}};
} // namespace

TFileDialogRequest LandmarkOpenRequest(const std::string& title, const TIniFile& ini, std::string& lastDir)
{
    // lastDir takes the remembered folder even when that folder is gone; only initialDir checks
    // that it still exists.
    lastDir = StripTrailingSeparator(ini.ReadString("Files", "Directory", ""));
    TFileDialogRequest request;
    request.title = title;
    request.filters = kLandmarkFilters;
    std::error_code ec;
    request.initialDir = !lastDir.empty() && std::filesystem::is_directory(lastDir, ec) ? lastDir : "";
    return request;
}

TFileDialogRequest LandmarkSaveRequest()
{
    TFileDialogRequest request;
    request.title = "Save output file";
    request.filters = kLandmarkFilters;
    // A name typed without extension is a vek file: it reads back.
    request.defaultExtension = "VEK";
    // A save may name a file that does not exist yet.
    request.mustExist = false;
    return request;
}

TOutcome SaveConfigsAs(TActionContext& ctx, const TdataList& list, int nLM, TAlignedKind kind)
{
    const auto chosen = ctx.ui.SaveFileDialog(LandmarkSaveRequest());
    if (!chosen)
        return TOutcome::Cancelled;
    const std::string ext = UpperExtension(*chosen);
    // The extension is checked before anything is written, so an unsupported name leaves the disk
    // untouched.
    if (ext != ".VEK" && ext != ".QMX") {
        ctx.ui.ErrorMessage("Unsupported file type");
        return TOutcome::Failed;
    }
    std::vector<const TSpecimen*> configs;
    for (const auto& s : list)
        configs.push_back(s.get());
    // The cursor is restored when busy goes out of scope, including when SaveAlignedData throws.
    const TBusyCursor busy(ctx.ui);
    SaveAlignedData(configs, nLM, *chosen, kind, kProgVersion);
    return TOutcome::Done;
}

std::string ZeroPadded(int i, int width)
{
    std::string s = std::to_string(i);
    // Zeros go in front until the width is reached: ZeroPadded(7, 2) gives "07", and
    // ZeroPadded(123, 2) stays "123".
    while (static_cast<int>(s.size()) < width)
        s.insert(0, 1, '0');
    return s;
}

TReadContext ReadContextFor(TUserInterface& ui, char decimal)
{
    TReadContext ctx;
    ctx.decimal = decimal;
    // Both hooks capture ui by reference; the returned context must not outlive it.
    ctx.errorBox = [&ui](const std::string& text) { ui.ErrorMessage(text); };
    ctx.processMessages = [&ui] { ui.ProcessMessages(); };
    return ctx;
}

std::optional<TConfigsFile> OpenConfigsFile(TActionContext& ctx, const std::string& title, const std::string& what)
{
    TIniFile& ini = *ctx.ws.SettingsFile;
    const auto chosen = ctx.ui.OpenFileDialog(LandmarkOpenRequest(title, ini, ctx.ws.LastDir));
    if (!chosen)
        return std::nullopt;
    // The folder is stored before the file is read, so it is remembered even when the file is
    // refused.
    ini.WriteString("Files", "Directory", FolderOf(*chosen));
    TConfigsFile file;
    file.fileName = *chosen;
    int nLM = 0;
    TReadMeans means;
    ReadDataFile(file.fileName, file.configs, nLM, file.count, means, ReadContextFor(ctx.ui, ctx.ws.DecimalChar));
    // The reader's own stop reason is used only when it produced no list at all; an empty list
    // gets the generic message below.
    if (!file.configs && !means.stopReason.empty())
        throw EvekException(means.stopReason);
    if (!file.configs || file.configs->empty())
        throw EvekException("No target configuration in " + file.fileName);
    // For example, a file of 10 landmarks against data of 12 gives "Number of landmarks in target
    // spec. (10)\nnot same as in data (12)."
    if (nLM != ctx.ws.nLM)
        throw EvekException("Number of landmarks in " + what + " (" + std::to_string(nLM) + ")\nnot same as in data ("
            + std::to_string(ctx.ws.nLM) + ").");
    return file;
}

} // namespace vek
