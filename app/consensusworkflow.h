#pragma once

#include "app/outcome.h"

namespace vek {

struct TActionContext;

// The compute steps of the Consensus and Target pages: the superimposition,
// the target file and the fit to it, and saving their results. Owns the
// reference of the workspace: RefConfig, AlignedData, RefBounds,
// TargetFileName and AlignedSaved, with the view's states of those steps.
class TConsensusWorkflow {
public:
    explicit TConsensusWorkflow(TActionContext& ctx) : FCtx(ctx) { }

    // "GPA": superimposes the data; the consensus becomes the reference.
    TOutcome GPAActionExecute();
    // "Target config. ...": the first configuration of a file becomes the
    // reference. The aligned specimens go first, also when it is cancelled.
    TOutcome OpenTargetActionExecute();
    // "Fit to Target": fits the data to the reference in one pass.
    TOutcome ProcrustesFitTargetActionExecute();
    // "Save consensus..." and "Save aligned...".
    TOutcome SaveConsensusClick();
    TOutcome SaveAlignedClick();
    // Frees the reference and the aligned specimens (their part of
    // ClearDataStorage).
    void clear();

private:
    void setRefBounds();

    TActionContext& FCtx;
};

} // namespace vek
