#pragma once

#include "app/part.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vek {

struct TShapeVariation;
struct TSpecimenGroups;
class TWorkspace;

// The shape variation of the aligned specimens ("Shape variation ..."): the
// principal components of the last analysis, or why it could not be made,
// and the groups read for it. Both belong to the consensus they were made
// from: a new superimposition makes them stale (madeFor against the
// reference's configGeneration), new data or a page change clears them.
class TShapeResults : public TWorkspacePart {
public:
    TShapeResults();
    ~TShapeResults();
    TShapeResults(const TShapeResults&) = delete;
    TShapeResults& operator=(const TShapeResults&) = delete;

    // The analysis; null before one, and when it was refused.
    const TShapeVariation* Analysis() const { return FAnalysis.get(); }
    // Why the last analysis was refused ("All specimens have the same
    // shape..."); empty when it was made or never tried.
    const std::string& refusal() const { return FRefusal; }
    // The configuration generation of the reference the analysis (or
    // refusal) was made for (TReference::configGeneration).
    std::uint64_t madeFor() const { return FMadeFor; }
    // The groups of the specimens, and the file they came from; null
    // without a groups file.
    const TSpecimenGroups* Groups() const { return FGroups.get(); }
    const std::string& GroupsFileName() const { return FGroupsFileName; }

    // An analysis made: it replaces the old one; the groups stay (they name
    // the same specimens).
    void commitAnalysis(std::unique_ptr<TShapeVariation> analysis, std::uint64_t madeFor);
    // An analysis refused, with the reason.
    void commitRefusal(std::string reason, std::uint64_t madeFor);
    // A groups file read.
    void setGroups(std::unique_ptr<TSpecimenGroups> groups, std::string fileName);
    // Frees everything ("Data ...", a page change).
    void clear();

private:
    std::unique_ptr<TShapeVariation> FAnalysis;
    std::string FRefusal;
    std::uint64_t FMadeFor = 0;
    std::unique_ptr<TSpecimenGroups> FGroups;
    std::string FGroupsFileName;
};

// The analysis of the workspace when it belongs to the consensus there now,
// on the Consensus page; else null.
const TShapeVariation* CurrentShapeVariation(const TWorkspace& ws);
// Why there is no current analysis, when one was tried for this consensus
// and refused; else empty.
std::string ShapeVariationRefusal(const TWorkspace& ws);
// The workspace holds an average image made from images unwarped onto the
// consensus there now.
bool AverageOfCurrentConsensus(const TWorkspace& ws);

} // namespace vek
