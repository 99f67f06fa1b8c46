/*
 * Keeps the workspace's shape-variation results and decides whether they still belong to its
 * current consensus. Each commit sets the analysis and the refusal together, so at most one of
 * them is present. It records the reference generation the commit was made for and calls
 * changed(). The groups survive commits and go only with setGroups or clear(). The free functions
 * compare those generations with the reference, so results from a replaced consensus read as
 * absent.
 */
#include "app/shaperesults.h"

#include "app/workspace.h"
#include "fileio/pcafiles.h"
#include "numerics/shapevariation.h"

namespace vek {

TShapeResults::TShapeResults() = default;
TShapeResults::~TShapeResults() = default;

void TShapeResults::commitAnalysis(std::unique_ptr<TShapeVariation> analysis, std::uint64_t madeFor)
{
    FAnalysis = std::move(analysis);
    FRefusal.clear();
    FMadeFor = madeFor;
    changed();
}

void TShapeResults::commitRefusal(std::string reason, std::uint64_t madeFor)
{
    FAnalysis.reset();
    FRefusal = std::move(reason);
    FMadeFor = madeFor;
    changed();
}

void TShapeResults::setGroups(std::unique_ptr<TSpecimenGroups> groups, std::string fileName)
{
    FGroups = std::move(groups);
    FGroupsFileName = std::move(fileName);
    changed();
}

void TShapeResults::clear()
{
    FAnalysis.reset();
    FRefusal.clear();
    FMadeFor = 0;
    FGroups.reset();
    FGroupsFileName.clear();
    changed();
}

namespace {
bool ofCurrentConsensus(const TWorkspace& ws)
{
    const TReference& ref = ws.reference();
    // Three checks must all pass: the Consensus page, a reference made by "GPA" rather than a
    // target, and an unchanged configuration generation. An analysis made before the
    // configurations were replaced fails the last one.
    return ws.Mode() == TMode::Consensus && ref.kind() == TReference::TKind::Consensus
        && ws.shapes().madeFor() == ref.configGeneration();
}
} // namespace

const TShapeVariation* CurrentShapeVariation(const TWorkspace& ws)
{
    return ofCurrentConsensus(ws) ? ws.shapes().Analysis() : nullptr;
}

std::string ShapeVariationRefusal(const TWorkspace& ws)
{
    return ofCurrentConsensus(ws) ? ws.shapes().refusal() : std::string();
}

bool AverageOfCurrentConsensus(const TWorkspace& ws)
{
    const TImageResults& images = ws.images();
    return images.AverageBitmap() && images.averaged() && images.complete() && ws.reference().RefConfig()
        && images.madeFor() == ws.reference().configGeneration();
}

} // namespace vek
