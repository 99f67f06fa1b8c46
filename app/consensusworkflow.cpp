// The compute actions of the Consensus and Target pages: the superimposition,
// the target file and the fit to it, and saving their results.

#include "app/consensusworkflow.h"

#include "app/actioncontext.h"
#include "app/configfiles.h"
#include "app/datacopy.h"
#include "app/dataset.h"
#include "app/reference.h"
#include "app/userinterface.h"
#include "app/version.h"
#include "app/workspace.h"
#include "fileio/filenames.h"
#include "fileio/inifile.h"
#include "fileio/vekwriter.h"
#include "model/progress.h"
#include "model/specimen.h"
#include "numerics/procrustes.h"

#include <filesystem>

namespace vek {

namespace {

TRefBounds boundsOf(TSpecimen& config)
{
    // MinMax refreshes the extents before they are read.
    config.MinMax();
    return {config.xMin(), config.yMax(), config.xMax(), config.yMin()};
}

// What a superimposition or fit gives its commit.
struct TSuperimposition {
    // The computation normalises this copy; the commit hands it to the data part only on success.
    std::unique_ptr<TdataList> data; // the working copy, as the computation left it
    std::unique_ptr<TSpecimen> ref;
    std::unique_ptr<TdataList> aligned;
    TBounds bounds;
    // Stays false when the computation failed, so the commit leaves the workspace unchanged.
    bool ok = false;
};

} // namespace

void TConsensusWorkflow::clear() { FReference.clear(); }

TPlan TConsensusWorkflow::planGPA()
{
    const TWorkspace& ws = FCtx.ws;
    if (!FData.loaded())
        return TOutcome::Failed;
    FCtx.report("@H..... GPS .....");
    auto gpa = std::make_shared<TSuperimposition>();
    // Everything the run needs is copied or captured here, so the run touches only gpa and its own
    // captures.
    gpa->data = CopyOfData(*FData.Data());
    const double cx = FData.MeanCentroidX(), cy = FData.MeanCentroidY(), size = FData.MeanCsize();
    const TImageAdjustments adjust = ws.adjustments();
    const char decimal = ws.DecimalChar();
    TStep step;
    step.run = [gpa, cx, cy, size, adjust, decimal, report = FCtx.report](TProgress& progress) {
        gpa->ok = ComputeGPA(report, decimal, progress, gpa->ref, *gpa->data, gpa->aligned, gpa->bounds);
        // Without photographs, the commit keeps the normalised specimens and the unscaled
        // consensus.
        if (!gpa->ok || !gpa->data->AnyImages())
            return; // without photographs the results stay normalised
        // The consensus goes to the data's mean centroid and mean size (the size already includes
        // the size factor from the load).
        Rescale(*gpa->ref, cx, cy, size);
        gpa->bounds = boundsOf(*gpa->ref);
        report("Consensus scaled to match average image size:");
        gpa->ref->print(report, 9, 4, decimal);
        for (auto& s : *gpa->data)
            s->RestoreOrigScale();
        for (auto& s : *gpa->aligned) {
            // Aligned specimens also take the current image adjustments: with cx 100, DeltaX 5,
            // size 50 and SizeFactor 1.2, each lands at x 105 with size 60.
            Rescale(*s, cx + adjust.DeltaX, cy + adjust.DeltaY, size * adjust.SizeFactor);
            s->MinMax();
        }
    };
    // The commit captures this, so it must run while the workflow and its parts still exist.
    step.commit = [this, gpa] {
        if (!gpa->ok)
            return TOutcome::Failed;
        FData.replaceSpecimens(std::move(gpa->data));
        FReference.setConsensus(std::move(gpa->ref), std::move(gpa->aligned), gpa->bounds);
        FCtx.fixAdjustments();
        return TOutcome::Done;
    };
    return step;
}

TPlan TConsensusWorkflow::planOpenTarget(const std::optional<std::string>& fn)
{
    // The old target and aligned specimens are cleared before the cancel test, so a cancelled
    // dialog also clears them.
    FReference.askTarget();
    FCtx.report("New target configuration, clearing any prior aligned specimens.");
    if (!fn)
        return TOutcome::Cancelled;
    // Settings are null outside start-up to shutdown; the folder is then only passed to
    // setLastDir.
    if (TIniFile* ini = FCtx.settings())
        ini->WriteString("Files", "Directory", FolderOf(*fn));
    FCtx.setLastDir(FolderOf(*fn));
    struct TTarget {
        std::unique_ptr<TSpecimen> config;
        TRefBounds bounds;
    };
    auto target = std::make_shared<TTarget>();
    // With no data loaded, the run uses only the target's own bounds.
    auto data = FData.Data() ? CopyOfData(*FData.Data()) : nullptr;
    TStep step;
    step.run = [target, file = *fn, nLM = FData.nLM(), decimal = FCtx.ws.DecimalChar(),
                   data = std::shared_ptr<TdataList>(std::move(data)), report = FCtx.report](TProgress& progress) {
        TConfigsFile read = ReadConfigsFile(file, nLM, "target spec.", decimal, progress);
        report("Target data file: " + file);
        // With 3 configurations in the file, the report says "Only first of 3 ..."; the rest are
        // ignored.
        if (read.count > 1)
            report("Only first of " + std::to_string(read.count) + " target configs used as ref.");
        TSpecimen& first = (*read.configs)[0];
        // The target's image name is cleared so the reference names no photograph.
        first.setImageFn("");
        first.CopyTo(target->config);
        target->bounds = boundsOf(*target->config);
        // The bounds take in every specimen of the data.
        if (data)
            for (auto& s : *data) {
                // Extents and centroids are refreshed on the copy before the bounds take them in.
                s->MinMax();
                s->Centroids();
                target->bounds.Include(s->Extents());
            }
    };
    step.commit = [this, target, file = *fn] {
        FReference.setTarget(file, std::move(target->config), target->bounds);
        return TOutcome::Done;
    };
    return step;
}

TPlan TConsensusWorkflow::planFit()
{
    const TWorkspace& ws = FCtx.ws;
    // A fit needs both loaded data and a reference from a superimposition or target.
    if (!FData.loaded() || !FReference.RefConfig())
        return TOutcome::Failed;
    FCtx.report("@H..... Alignment to target .....");
    auto fit = std::make_shared<TSuperimposition>();
    fit->data = CopyOfData(*FData.Data());
    FReference.RefConfig()->CopyTo(fit->ref);
    const double cx = FData.MeanCentroidX(), cy = FData.MeanCentroidY(), size = FData.MeanCsize();
    const double sizeFactor = ws.SizeFactor();
    const char decimal = ws.DecimalChar();
    TStep step;
    step.run = [fit, cx, cy, size, sizeFactor, decimal, report = FCtx.report](TProgress& progress) {
        fit->ok = lsfit2(report, decimal, progress, *fit->ref, *fit->data, fit->aligned, fit->bounds);
        if (!fit->ok)
            return;
        // The reference takes the size factor here, while the aligned specimens below keep the
        // plain mean size, unlike planGPA.
        Rescale(*fit->ref, cx, cy, size * sizeFactor);
        fit->bounds = boundsOf(*fit->ref);
        report(" ");
        report("Reference (consensus config.) scaled to match average image size:");
        fit->ref->print(report, 9, 4, decimal);
        // The working copy goes back to each specimen's recorded file position and size.
        for (auto& s : *fit->data)
            s->RestoreOrigScale();
        for (auto& s : *fit->aligned)
            Rescale(*s, cx, cy, size);
    };
    step.commit = [this, fit] {
        if (!fit->ok)
            return TOutcome::Failed;
        FData.replaceSpecimens(std::move(fit->data));
        FReference.setFit(std::move(fit->ref), std::move(fit->aligned), fit->bounds);
        FCtx.fixAdjustments();
        return TOutcome::Done;
    };
    return step;
}

TOutcome TConsensusWorkflow::SaveConsensus(const std::string& fn)
{
    // Nothing is written without a reference.
    if (!FReference.RefConfig())
        return TOutcome::Failed;
    vek::SaveConsensus(*FReference.RefConfig(), fn, kProgVersion, FCtx.ws.DecimalChar());
    // The consensus is marked saved only after the write returns.
    FReference.markConsensusSaved();
    return TOutcome::Done;
}

TOutcome TConsensusWorkflow::SaveAligned(const std::string& fn)
{
    // Without aligned specimens there is nothing to write.
    if (!FReference.AlignedData())
        return TOutcome::Failed;
    // SaveConfigsFile refuses names other than vek or QMX and has already shown the message.
    if (!SaveConfigsFile(FCtx.ui, *FReference.AlignedData(), FData.nLM(), fn, TAlignedKind::Aligned))
        return TOutcome::Failed;
    FReference.markAlignedSaved(true);
    return TOutcome::Done;
}

} // namespace vek
