#pragma once

#include "app/step.h"

#include <optional>
#include <string>

namespace vek {

class TDataSet;
class TReference;
struct TActionContext;

// The compute steps of the Consensus and Target pages: the superimposition,
// the target file and the fit to it, and saving their results. Owns the
// reference part of the workspace; the superimposition hands the specimens
// it normalised to the data part.
class TConsensusWorkflow {
public:
    TConsensusWorkflow(TActionContext& ctx, TDataSet& data, TReference& reference)
        : FCtx(ctx), FData(data), FReference(reference)
    {
    }

    // "GPA": superimposes the data; the consensus becomes the reference.
    TPlan planGPA();
    // "Target config. ...": the first configuration of `fn` becomes the
    // reference. The target and the aligned specimens go first, also when
    // the dialog was cancelled (no file) or the file is refused.
    TPlan planOpenTarget(const std::optional<std::string>& fn);
    // "Fit to Target": fits the data to the reference in one pass.
    TPlan planFit();
    // "Save consensus..." and "Save aligned..." to the file chosen.
    TOutcome SaveConsensus(const std::string& fn);
    TOutcome SaveAligned(const std::string& fn);
    // Frees the reference and the aligned specimens (their part of
    // ClearDataStorage).
    void clear();

private:
    TActionContext& FCtx;
    TDataSet& FData;
    TReference& FReference;
};

} // namespace vek
