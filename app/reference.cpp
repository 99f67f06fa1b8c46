/*
 * Holds the reference configuration and its aligned data, with their bounds, kind and saved flags.
 * Every setter ends in changed(). Those that swap the configuration go through replaced(), which
 * also records the new generation in FConfigGeneration. Changes to the bounds or to the saved
 * flags bump only the generation, so comparing the two numbers tells a new configuration from a
 * lesser change.
 */
#include "app/reference.h"

#include "model/specimen.h"

namespace vek {

// The configuration generation starts equal to the part's first generation.
TReference::TReference() { FConfigGeneration = generation(); }
TReference::~TReference() = default;

void TReference::replaced()
{
    changed();
    FConfigGeneration = generation();
}

void TReference::setConsensus(
    std::unique_ptr<TSpecimen> consensus, std::unique_ptr<TdataList> aligned, TRefBounds bounds)
{
    FRefConfig = std::move(consensus);
    FAlignedData = std::move(aligned);
    FRefBounds = bounds;
    FKind = TKind::Consensus;
    FConsensusSaved = false;
    replaced();
}

void TReference::askTarget()
{
    // Both the configuration and its aligned data are dropped until a target is chosen.
    FAlignedData.reset();
    FRefConfig.reset();
    FKind = TKind::None;
    FTargetAsked = true;
    replaced();
}

void TReference::setTarget(std::string fileName, std::unique_ptr<TSpecimen> target, TRefBounds bounds)
{
    // The aligned data is left as it was.
    FTargetFileName = std::move(fileName);
    FRefConfig = std::move(target);
    FRefBounds = bounds;
    FKind = TKind::Target;
    replaced();
}

void TReference::setFit(std::unique_ptr<TSpecimen> target, std::unique_ptr<TdataList> aligned, TRefBounds bounds)
{
    FRefConfig = std::move(target);
    FAlignedData = std::move(aligned);
    FRefBounds = bounds;
    FKind = TKind::Fitted;
    replaced();
}

void TReference::setBounds(TRefBounds bounds)
{
    FRefBounds = bounds;
    changed();
}

void TReference::dropConfig(TRefBounds bounds)
{
    // Only the configuration goes; the aligned data stays.
    FRefConfig.reset();
    FRefBounds = bounds;
    FKind = TKind::None;
    replaced();
}

void TReference::markAlignedSaved(bool saved)
{
    FAlignedSaved = saved;
    changed();
}

void TReference::markConsensusSaved()
{
    FConsensusSaved = true;
    changed();
}

void TReference::clear()
{
    FAlignedData.reset();
    FRefConfig.reset();
    FTargetFileName.clear();
    // nothing is left to save
    FAlignedSaved = FConsensusSaved = true;
    FKind = TKind::None;
    // After clearing, no target is being asked for.
    FTargetAsked = false;
    replaced();
}

} // namespace vek
