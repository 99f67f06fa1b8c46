// "Data ...": a landmark file read, checked and measured as the data.

#include "app/dataworkflow.h"

#include "app/actioncontext.h"
#include "app/configfiles.h"
#include "app/dataset.h"
#include "app/studycheckrun.h"
#include "app/workspace.h"
#include "fileio/inifile.h"
#include "fileio/qmxreader.h"
#include "fileio/tokens.h"
#include "fileio/vekreader.h"
#include "imaging/imagefiles.h"
#include "model/exception.h"
#include "model/progress.h"
#include "model/specimen.h"

#include <QSize>

#include <memory>

namespace vek {

namespace {

// What the reading of a data file gives its commit.
struct TLoad {
    TLoadedData loaded;
    TLoadRefusal refusal = TLoadRefusal::None;
};

// The steps of a landmark file's load for each specimen, in file order:
// refuse 3-D data, keep the original scale, measure the photograph.
void prepareSpecimens(TLoadedData& loaded, const std::function<void(const std::string&)>& report)
{
    TdataList& data = *loaded.Data;
    double sumW = 0, sumH = 0;
    for (auto& s : data) {
        if (s->nDims() == 3)
            throw EvekException("Error in file,\nprogram not yet ready for 3D data");
        s->SaveOrigScale();
        if (s->ImageFn().empty())
            continue;
        data.setAnyImages(true);
        const QSize size = MeasureImage(ResolveImageName(s->ImageFn(), loaded.DataDir));
        report("Image size = " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        sumW += size.width();
        sumH += size.height();
    }
    const int nSpec = data.Count();
    loaded.AveImageWidth = nSpec > 0 ? sumW / nSpec : 0;
    loaded.AveImageHeight = nSpec > 0 ? sumH / nSpec : 0;
}

// Reads the file with the reader its extension names; false when the reader
// refused it (the user has been told why).
bool readDataFile(
    TLoadedData& loaded, char decimal, TProgress& progress, const std::function<void(const std::string&)>& report)
{
    TInputFile file(loaded.DataFileName);
    const std::string ext = UpperExtension(loaded.DataFileName);
    loaded.Data = std::make_unique<TdataList>();
    TReadContext read;
    read.errorBox = [&progress](const std::string& text) { progress.message(text); };
    read.decimal = decimal;
    TReadMeans means;
    if (ext == ".VEK") {
        TSpecimen* first = nullptr;
        if (!ReadVekFile(file.text(), first, loaded.Data, false, means, read)) {
            // The reader stopped on a missing count: nothing of the file is kept.
            progress.message(means.stopReason);
            return false;
        }
        loaded.nLM = first ? static_cast<int>(first->nLM()) : 0;
        loaded.ReadMeanX = means.x;
        loaded.ReadMeanY = means.y;
        loaded.ReadMeanCsize = means.csize;
        prepareSpecimens(loaded, report);
        return true;
    }
    if (ext == ".QMX") {
        TSpecimen* last = nullptr;
        if (!QmxToSpecimens(file.text(), 1, last, loaded.Data, means, read)) {
            progress.message("Error in file,\nthe matrix has no rows: " + loaded.DataFileName);
            return false;
        }
        loaded.nLM = static_cast<int>(last->nLM());
        loaded.ReadMeanX = means.x;
        loaded.ReadMeanY = means.y;
        loaded.ReadMeanCsize = means.csize;
        // The file positions and sizes are recorded here too: the target fit
        // brings every specimen back to them.
        for (auto& s : *loaded.Data)
            s->SaveOrigScale();
        return true;
    }
    throw EvekException("Unknown file extension: " + ext);
}

} // namespace

void TDataWorkflow::clear() { FData.clear(); }

TPlan TDataWorkflow::planLoad(
    const std::string& fn, TMode modesMenu, double sizeFactor, char decimal, std::function<void()> clearWorkspace)
{
    FCtx.report("Load data file: " + fn);
    if (TIniFile* ini = FCtx.settings())
        ini->WriteString("Files", "Directory", FolderOf(fn));
    auto load = std::make_shared<TLoad>();
    load->loaded.DataFileName = fn;
    load->loaded.DataDir = FolderOf(fn);
    TStep step;
    step.run = [load, modesMenu, decimal, report = FCtx.report](TProgress& progress) {
        TLoadedData& loaded = load->loaded;
        report("Data file: " + loaded.DataFileName);
        if (!readDataFile(loaded, decimal, progress, report)) {
            load->refusal = TLoadRefusal::ThisPage;
            return;
        }
        const int nSpec = loaded.Data->Count();
        report("There are " + std::to_string(nSpec) + " specimens");
        if (nSpec < 2 && modesMenu == TMode::Consensus) {
            progress.message("Need at least two specimens");
            load->refusal = TLoadRefusal::ThisPage;
            return;
        }
        if (loaded.nLM <= 2) {
            progress.message("Need at least three landmarks");
            load->refusal = TLoadRefusal::EveryPage;
            return;
        }
        ReportStudyCheckOfLoad(*loaded.Data, loaded.DataDir, decimal, report, progress);
        report(" ");
    };
    step.commit = [this, load, sizeFactor, clearWorkspace] {
        clearWorkspace();
        if (load->refusal != TLoadRefusal::None) {
            FData.refuse(load->refusal);
            return TOutcome::Failed;
        }
        FData.commitLoad(std::move(load->loaded), sizeFactor);
        return TOutcome::Done;
    };
    // A load that stops on an error keeps nothing of the file, and the old
    // data went before it.
    step.keepPartial = [this, clearWorkspace] {
        clearWorkspace();
        FData.refuse(TLoadRefusal::ThisPage);
    };
    return step;
}

} // namespace vek
