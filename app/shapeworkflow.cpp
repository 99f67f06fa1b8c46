// The shape variation of the Consensus page: the analysis, the groups, and
// the tables, shapes and images it gives.

#include "app/shapeworkflow.h"

#include "app/actioncontext.h"
#include "app/configfiles.h"
#include "app/datacopy.h"
#include "app/dataset.h"
#include "app/imageresults.h"
#include "app/reference.h"
#include "app/shaperesults.h"
#include "app/userinterface.h"
#include "app/workspace.h"
#include "fileio/filenames.h"
#include "fileio/pcafiles.h"
#include "imaging/imagefiles.h"
#include "imaging/morph.h"
#include "imaging/pictures.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/progress.h"
#include "model/specimen.h"
#include "numerics/matrix.h"
#include "numerics/shapevariation.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <span>

namespace vek {

namespace {

// planAnalysis shows this when the page, the reference kind, the aligned specimens or the
// consensus is missing.
const char* const kNeedsGPA = "Shape variation needs the specimens superimposed by \"GPA\" on the Consensus page.";
const char* const kNeedsAverage = "The images along a component need the average image: run \"Unwarp\" and "
                                  "\"Average\" first.";

// At most this many components are named in the report.
constexpr int kReportedComponents = 5;

// Formats one percent of variance for the report with the workspace's decimal character.
std::string percentText(double percent, char decimal) { return FormatFixed(percent, 0, 2, decimal); }

// The control of an image step: its threads, stop and gauge.
TUnwarpControl controlOf(TProgress& progress, unsigned threads)
{
    // Every image step starts from this: the request's thread count, the progress's stop flag, and
    // a gauge that turns done-of-total into a share. A total of 0 leaves the gauge as it was
    // instead of dividing by zero. For example, 3 of 12 done gives 25.
    TUnwarpControl control;
    control.threads = threads;
    control.stop = &progress.stopFlag();
    control.progress = [&progress](int done, int total) {
        if (total > 0)
            progress.setShare(100.0 * done / total);
    };
    return control;
}

// The shape at `sds` standard deviations along a component, where the
// consensus lies (the frame of the average image).
std::unique_ptr<TSpecimen> shapeAt(const TShapeVariation& pca, const TSpecimen& consensus, int component, double sds)
{
    return ShapeInConsensusFrame(pca, consensus, *ShapeAlongComponent(pca, component, sds));
}

} // namespace

// Only the shape results are freed; the data, reference and images are only read here.
void TShapeWorkflow::clear() { FShapes.clear(); }

const TShapeVariation* TShapeWorkflow::analysisOrMessage()
{
    // An analysis counts only while it belongs to the current consensus on the Consensus page.
    // Otherwise the user sees the refusal kept for this consensus, or, when none was kept, the
    // prompt to run the analysis; null is returned either way.
    const TShapeVariation* pca = CurrentShapeVariation(FCtx.ws);
    if (!pca) {
        const std::string refusal = ShapeVariationRefusal(FCtx.ws);
        FCtx.ui.ErrorMessage(
            refusal.empty() ? "There is no shape variation: run \"Shape variation ...\" first." : refusal);
    }
    return pca;
}

const TShapeVariation* TShapeWorkflow::analysisWithAverage()
{
    const TShapeVariation* pca = analysisOrMessage();
    // The average is checked only once an analysis exists, so the user gets a single message about
    // the first thing missing.
    if (pca && !AverageOfCurrentConsensus(FCtx.ws)) {
        FCtx.ui.ErrorMessage(kNeedsAverage);
        return nullptr;
    }
    return pca;
}

bool TShapeWorkflow::componentOrMessage(const TShapeVariation& pca, int component)
{
    // Components are numbered from 1. With 3 components, asking for component 4 gives "There is no
    // component 4; the analysis has 3."
    if (component >= 1 && component <= pca.Components())
        return true;
    FCtx.ui.ErrorMessage("There is no component " + std::to_string(component) + "; the analysis has "
        + std::to_string(pca.Components()) + ".");
    return false;
}

TPlan TShapeWorkflow::planAnalysis()
{
    const TWorkspace& ws = FCtx.ws;
    // A target or fitted reference, or one without aligned specimens or consensus, is refused
    // before any step is made.
    if (ws.Mode() != TMode::Consensus || FReference.kind() != TReference::TKind::Consensus || !FReference.AlignedData()
        || !FReference.RefConfig()) {
        FCtx.ui.ErrorMessage(kNeedsGPA);
        return TOutcome::Failed;
    }
    struct TAnalysis {
        std::unique_ptr<TdataList> aligned;
        std::unique_ptr<TSpecimen> consensus;
        std::unique_ptr<TShapeVariation> result;
        std::string refusal;
    };
    auto a = std::make_shared<TAnalysis>();
    // run works only on what the plan gave it, so it gets its own copies. madeFor stamps the
    // result with the generation these copies came from, so replacing the configurations later
    // makes the result stale.
    a->aligned = CopyOfData(*FReference.AlignedData());
    FReference.RefConfig()->CopyTo(a->consensus);
    const std::uint64_t madeFor = FReference.configGeneration();
    TStep step;
    step.run = [a](TProgress& progress) {
        progress.setText("Shape variation");
        progress.checkStop();
        // Only EvekException becomes a refusal; any other error propagates out of run.
        try {
            a->result = std::make_unique<TShapeVariation>(ComputeShapeVariation(*a->aligned, *a->consensus));
        } catch (const EvekException& e) {
            a->refusal = e.what(); // kept for the window, which shows it
        }
        progress.setPercent(100);
    };
    step.commit = [this, a, madeFor] {
        // A refusal is committed with the same generation, which drops the old analysis and lets
        // ShapeVariationRefusal show the reason again for this consensus.
        if (!a->result) {
            FShapes.commitRefusal(a->refusal, madeFor);
            FCtx.ui.ErrorMessage(a->refusal);
            return TOutcome::Failed;
        }
        const TShapeVariation& pca = *a->result;
        // The "@H" prefix makes this a report heading, which appears after an empty line in the
        // plain text.
        FCtx.report("@H..... Shape variation .....");
        FCtx.report("Principal components of " + std::to_string(pca.nSpecimens) + " aligned specimens of "
            + std::to_string(pca.nLM) + " landmarks");
        FCtx.report("Number of components: " + std::to_string(pca.Components()));
        std::string percent = "Percent of variance:";
        // At most kReportedComponents percentages are named. For example, 3 components give
        // "Percent of variance: PC1 a, PC2 b, PC3 c" from Percent[0] to Percent[2].
        for (int j = 1; j <= std::min(pca.Components(), kReportedComponents); ++j)
            percent += (j == 1 ? " PC" : ", PC") + std::to_string(j) + " "
                + percentText(pca.Percent[static_cast<size_t>(j - 1)], FCtx.ws.DecimalChar());
        FCtx.report(percent);
        // The report lines above read the result through pca before it moves into the shape
        // results.
        FShapes.commitAnalysis(std::move(a->result), madeFor);
        return TOutcome::Done;
    };
    return step;
}

TPlan TShapeWorkflow::planOpenGroups(const std::string& fileName)
{
    // Groups are read only while a current analysis and loaded data exist. The file is matched
    // against a copy of the data made here for run.
    if (!analysisOrMessage() || !FData.Data())
        return TOutcome::Failed;
    struct TRead {
        std::unique_ptr<TdataList> data;
        std::unique_ptr<TSpecimenGroups> groups;
    };
    auto r = std::make_shared<TRead>();
    r->data = CopyOfData(*FData.Data());
    TStep step;
    step.run = [r, fileName](TProgress& progress) {
        progress.setText("Reading the groups");
        r->groups = std::make_unique<TSpecimenGroups>(ReadGroupsFile(fileName, *r->data));
    };
    step.commit = [this, r, fileName] {
        const TSpecimenGroups& groups = *r->groups;
        FCtx.report("Groups file: " + fileName);
        // Each group gets a report line with its name and member count. The new groups then
        // replace the old ones, and the analysis stays.
        for (int g = 0; g < groups.Count(); ++g)
            FCtx.report("Group " + groups.Names[static_cast<size_t>(g)] + ": "
                + std::to_string(groups.Members(g).size()) + " specimens");
        FShapes.setGroups(std::move(r->groups), fileName);
        return TOutcome::Done;
    };
    return step;
}

TOutcome TShapeWorkflow::SaveScores(const std::string& fileName)
{
    const TShapeVariation* pca = analysisOrMessage();
    if (!pca || !FData.Data())
        return TOutcome::Failed;
    // Scores are read as one flat block of nSpecimens times Components values; 10 specimens and 4
    // components give a span of 40 doubles. Groups may be null.
    const std::size_t count = static_cast<std::size_t>(pca->nSpecimens) * static_cast<std::size_t>(pca->Components());
    SavePcaScoresCsv(fileName, *FData.Data(), FShapes.Groups(), std::span<const double>(pca->Scores->fullData(), count),
        pca->Components());
    FCtx.report("Saved: " + fileName);
    return TOutcome::Done;
}

TOutcome TShapeWorkflow::SaveVariance(const std::string& fileName)
{
    const TShapeVariation* pca = analysisOrMessage();
    if (!pca)
        return TOutcome::Failed;
    SavePcaVarianceCsv(fileName, pca->Eigenvalues, pca->Percent, pca->Cumulative);
    FCtx.report("Saved: " + fileName);
    return TOutcome::Done;
}

TOutcome TShapeWorkflow::SaveShapes(const TPcaShapesRequest& request)
{
    const TShapeVariation* pca = analysisOrMessage();
    if (!pca)
        return TOutcome::Failed;
    // 0 asks for every component, and a larger number is cut to what the analysis has. With 5
    // components, asking for 8 gives 5, and 0 also gives 5.
    const int components = request.components > 0 ? std::min(request.components, pca->Components()) : pca->Components();
    std::vector<std::unique_ptr<TSpecimen>> shapes;
    std::vector<const TSpecimen*> minus, plus;
    for (int j = 1; j <= components; ++j) {
        // Shapes are sorted by the sign of their offset, negative to minus and the rest to plus.
        // shapes owns them until SavePcaShapes has written them.
        for (const double sds : {-request.sds, request.sds}) {
            shapes.push_back(shapeAt(*pca, *FReference.RefConfig(), j, sds));
            (sds < 0 ? minus : plus).push_back(shapes.back().get());
        }
    }
    SavePcaShapes(request.file, minus, plus, FCtx.ws.DecimalChar());
    FCtx.report("Saved: " + request.file);
    return TOutcome::Done;
}

TPlan TShapeWorkflow::planSaveEndImages(const TPcaEndImagesRequest& request)
{
    const TShapeVariation* pca = analysisWithAverage();
    if (!pca || !componentOrMessage(*pca, request.component))
        return TOutcome::Failed;
    // Both file types are checked before any image is made, so a bad plus file fails before the
    // minus image is written.
    for (const std::string& file : {request.minusFile, request.plusFile})
        if (!IsSupportedImageType(file)) {
            FCtx.ui.ErrorMessage("Unsupported output file type (" + UpperExtension(file) + ")");
            return TOutcome::Failed;
        }
    // run gets its own copies of the average image and the consensus. They are held by shared_ptr
    // because std::function needs a copyable lambda.
    const QImage average = *FImages.AverageBitmap();
    std::shared_ptr<TSpecimen> consensus = [this] {
        std::unique_ptr<TSpecimen> copy;
        FReference.RefConfig()->CopyTo(copy);
        return std::shared_ptr<TSpecimen>(std::move(copy));
    }();
    // Both end shapes are computed here on the core's thread; run only warps the average to them.
    auto minus = std::shared_ptr<TSpecimen>(shapeAt(*pca, *consensus, request.component, -request.sds));
    auto plus = std::shared_ptr<TSpecimen>(shapeAt(*pca, *consensus, request.component, request.sds));
    TStep step;
    step.run = [average, consensus, minus, plus, request](TProgress& progress) {
        const std::string name = "PC" + std::to_string(request.component);
        int part = 0;
        for (const auto& [shape, file] :
            {std::pair {minus.get(), request.minusFile}, std::pair {plus.get(), request.plusFile}}) {
            progress.setText(name + (part == 0 ? " minus" : " plus"));
            TUnwarpControl control = controlOf(progress, request.threads);
            // Each of the two images takes half of the gauge. For example, 5 of 10 done on the
            // plus image (part 1) gives 50 + 25 = 75.
            control.progress = [&progress, part](int done, int total) {
                if (total > 0)
                    progress.setShare(50.0 * part + 50.0 * done / total);
            };
            // The average is warped from the consensus to the end shape. SaveImage also gets the
            // stop flag.
            SaveImage(MorphImage(average, *consensus, *shape, control), file, &progress.stopFlag());
            ++part;
        }
    };
    step.commit = [this, request] {
        FCtx.report("Saved: " + request.minusFile);
        FCtx.report("Saved: " + request.plusFile);
        // The plus file's folder becomes the last folder; when EndImagePaths made the names, both
        // files share it.
        FCtx.setLastDir(FolderOf(request.plusFile));
        return TOutcome::Done;
    };
    return step;
}

TPlan TShapeWorkflow::planSaveMorph(const TPcaMorphRequest& request)
{
    const TShapeVariation* pca = analysisWithAverage();
    if (!pca || !componentOrMessage(*pca, request.component))
        return TOutcome::Failed;
    const QImage average = *FImages.AverageBitmap();
    std::shared_ptr<TSpecimen> consensus = [this] {
        std::unique_ptr<TSpecimen> copy;
        FReference.RefConfig()->CopyTo(copy);
        return std::shared_ptr<TSpecimen>(std::move(copy));
    }();
    TStep step;
    // The analysis stays as it is while the step runs: no action commits
    // before it ends.
    step.run = [average, consensus, pca, request](TProgress& progress) {
        progress.setText("Morph of PC" + std::to_string(request.component));
        TMorphGif gif;
        // Frames and standard deviations go to SaveMorphGif unchecked here.
        gif.Frames = request.frames;
        gif.Sds = request.sds;
        SaveMorphGif(
            request.file, average, *consensus, *pca, request.component, gif, controlOf(progress, request.threads));
    };
    step.commit = [this, request] {
        FCtx.report("Saved: " + request.file);
        FCtx.setLastDir(FolderOf(request.file));
        return TOutcome::Done;
    };
    return step;
}

std::vector<std::string> GroupImagePaths(const TWorkspace& ws, const TGroupImagesRequest& request)
{
    const TSpecimenGroups* groups = ws.shapes().Groups();
    if (!groups)
        return {};
    std::vector<std::string> paths;
    // Each group gets two paths, average- first and then mean-, so group g's files sit at indexes
    // 2g and 2g+1, which planSaveGroupImages indexes by. For a name N from GroupFileNames and type
    // ".png", the paths are folder/average-N.png and folder/mean-N.png. Without groups the list is
    // empty.
    for (const std::string& name : GroupFileNames(groups->Names))
        for (const char* kind : {"average-", "mean-"})
            paths.push_back((std::filesystem::path(request.folder) / (kind + name + request.type)).string());
    return paths;
}

TPlan TShapeWorkflow::planSaveGroupImages(const TGroupImagesRequest& request)
{
    const TShapeVariation* pca = analysisWithAverage();
    if (!pca)
        return TOutcome::Failed;
    const TSpecimenGroups* groups = FShapes.Groups();
    if (!groups) {
        FCtx.ui.ErrorMessage("There are no groups: read a groups file first.");
        return TOutcome::Failed;
    }
    // The type holds only the extension, so "x" makes it a file name to check; ".png" is checked
    // as "x.png".
    if (!IsSupportedImageType("x" + request.type)) {
        FCtx.ui.ErrorMessage("Unsupported output file type (" + UpperExtension("x" + request.type) + ")");
        return TOutcome::Failed;
    }
    const QImage average = *FImages.AverageBitmap();
    std::shared_ptr<TSpecimen> consensus = [this] {
        std::unique_ptr<TSpecimen> copy;
        FReference.RefConfig()->CopyTo(copy);
        return std::shared_ptr<TSpecimen>(std::move(copy));
    }();
    // This may be null; then only the mean- images are written.
    const TPicturesList* pictures = FImages.UnwarpedPictures();
    // The paths and group pointers are taken here on the core's thread for run to use.
    const std::vector<std::string> paths = GroupImagePaths(FCtx.ws, request);
    auto written = std::make_shared<std::vector<std::string>>();
    TStep step;
    // The unwarped images and the analysis stay as they are while the step
    // runs; the images are read back from the store as it keeps them.
    step.run = [average, consensus, pca, groups, pictures, paths, written, request](TProgress& progress) {
        const int count = groups->Count();
        for (int g = 0; g < count; ++g) {
            const std::vector<int> members = groups->Members(g);
            progress.setText("Group " + std::to_string(g + 1) + " of " + std::to_string(count));
            TUnwarpControl control = controlOf(progress, request.threads);
            // Each group takes an equal share of the gauge. For example, group index 1 of 4 at
            // half done gives 100 * 1.5 / 4 = 37.5.
            control.progress = [&progress, g, count](int done, int total) {
                if (total > 0)
                    progress.setShare(100.0 * (g + static_cast<double>(done) / total) / count);
            };
            // A group of specimens without photographs has no average of its own.
            if (pictures) {
                // When AverageImagesOf gives no image, no average- file is written and its path is
                // neither recorded nor reported.
                if (const auto own = AverageImagesOf(*pictures, members, control)) {
                    SaveImage(*own, paths[static_cast<size_t>(2 * g)], &progress.stopFlag());
                    written->push_back(paths[static_cast<size_t>(2 * g)]);
                }
            }
            // The group's mean shape is placed in the consensus frame and the overall average is
            // warped to it. This file is written for every group.
            const auto mean = ShapeInConsensusFrame(*pca, *consensus, *GroupMeanShape(*pca, members));
            SaveImage(MorphImage(average, *consensus, *mean, control), paths[static_cast<size_t>(2 * g + 1)],
                &progress.stopFlag());
            written->push_back(paths[static_cast<size_t>(2 * g + 1)]);
        }
    };
    // Reports only what run recorded in written, in the order the files were written.
    auto reportWritten = [this, written] {
        for (const std::string& file : *written)
            FCtx.report("Saved: " + file);
    };
    step.commit = [this, reportWritten, request] {
        reportWritten();
        FCtx.setLastDir(request.folder);
        return TOutcome::Done;
    };
    // The files written before an error are named all the same.
    step.keepPartial = reportWritten;
    return step;
}

std::pair<std::string, std::string> EndImagePaths(const std::string& chosen)
{
    // Only the stem gets the suffix; the folder and extension stay. A name without an extension
    // gives "pc1-minus" and "pc1-plus", and a name without a folder gives bare names.
    const std::filesystem::path p(chosen);
    const std::filesystem::path folder = p.parent_path();
    const std::string stem = p.stem().string(), ext = p.extension().string();
    return {(folder / (stem + "-minus" + ext)).string(), (folder / (stem + "-plus" + ext)).string()};
}

} // namespace vek
