#pragma once

#include "app/part.h"
#include "model/coords.h"

#include <memory>
#include <string>

namespace vek {

class TdataList;
class TSpecimen;

// The bounding box of the reference configuration: XMin, YMax, XMax, YMin.
using TRefBounds = TBounds;

// The reference configuration and the specimens aligned to it: the
// consensus of "GPA" on the Consensus page, the target of "Target config.
// ..." and "Fit to Target" on the Target page. Estimation on the Targets page
// leaves only the bounds of its last target.
class TReference : public TWorkspacePart {
public:
    enum class TKind {
        None,
        Consensus, // "GPA" made it
        Target, // read from the target file, not yet fitted to
        Fitted, // the target after "Fit to Target"
    };

    TReference();
    ~TReference();
    TReference(const TReference&) = delete;
    TReference& operator=(const TReference&) = delete;

    const TSpecimen* RefConfig() const { return FRefConfig.get(); }
    const TdataList* AlignedData() const { return FAlignedData.get(); }
    const TRefBounds& RefBounds() const { return FRefBounds; }
    const std::string& TargetFileName() const { return FTargetFileName; }
    // Saved, or nothing to save.
    bool AlignedSaved() const { return FAlignedSaved; }
    bool ConsensusSaved() const { return FConsensusSaved; }

    TKind kind() const { return FKind; }
    // "Target config. ..." ran since the data were loaded, whatever became
    // of its file.
    bool targetAsked() const { return FTargetAsked; }
    // Changes only when the configurations are replaced (not when they are
    // saved or their bounds move): the images know what they were made for.
    std::uint64_t configGeneration() const { return FConfigGeneration; }

    // "GPA": the consensus and the aligned specimens.
    void setConsensus(std::unique_ptr<TSpecimen> consensus, std::unique_ptr<TdataList> aligned, TRefBounds bounds);
    // "Target config. ..." starts: the target and the aligned specimens go.
    void askTarget();
    // The target read.
    void setTarget(std::string fileName, std::unique_ptr<TSpecimen> target, TRefBounds bounds);
    // "Fit to Target": the target rescaled and the aligned specimens.
    void setFit(std::unique_ptr<TSpecimen> target, std::unique_ptr<TdataList> aligned, TRefBounds bounds);
    // An unwarp run moves the bounds by the image adjustments.
    void setBounds(TRefBounds bounds);
    // Estimation: no reference stays behind, only the bounds of the last
    // target worked on.
    void dropConfig(TRefBounds bounds);
    void markAlignedSaved(bool saved);
    void markConsensusSaved();
    // Frees the reference ("Data ...", a page change).
    void clear();

private:
    // The tests set states that take long runs to reach (results not saved).
    friend struct TCoreTestAccess;

    void replaced();

    std::unique_ptr<TSpecimen> FRefConfig;
    std::unique_ptr<TdataList> FAlignedData;
    TRefBounds FRefBounds;
    std::string FTargetFileName;
    bool FAlignedSaved = true;
    bool FConsensusSaved = true;
    TKind FKind = TKind::None;
    bool FTargetAsked = false;
    std::uint64_t FConfigGeneration = 0;
};

} // namespace vek
