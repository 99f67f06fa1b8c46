#include "app/actionsupport.h"

#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "fileio/vekreader.h"
#include "model/specimen.h"

#include <filesystem>

namespace vek {

void Rescale(TSpecimen& s, double cx, double cy, double size)
{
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
        c->setOrigCentroid(s->OrigCentroid());
        c->setOrigCsize(s->OrigCsize());
        copy->Add(std::move(c));
    }
    return copy;
}

std::string FolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string() : folder + '/';
}

namespace {
const std::vector<std::pair<std::string, std::string>> kLandmarkFilters
    = {{"VEK files (*.VEK)", "*.VEK"}, {"QMX files (*.QMX)", "*.QMX"}};
} // namespace

TFileDialogRequest LandmarkOpenRequest(const std::string& title, const TIniFile& ini, std::string& lastDir)
{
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
    request.mustExist = false;
    return request;
}

TReadContext ReadContextFor(TUserInterface& ui)
{
    TReadContext ctx;
    ctx.errorBox = [&ui](const std::string& text) { ui.ErrorMessage(text); };
    ctx.processMessages = [&ui] { ui.ProcessMessages(); };
    return ctx;
}

} // namespace vek
