#pragma once

#include "app/vekoracore.h"

namespace vek {

// The tests' way into the workspace, for states that take long runs to
// reach (results not saved); everything else goes through the core's actions.
struct TCoreTestAccess {
    static TWorkspace& workspace(TVekoraCore& core) { return core.FWs; }
    // Runs a step of the test's own as the core runs its actions (busy, the
    // stop request, the outcome): a long step without long data.
    static TOutcome run(TVekoraCore& core, const std::function<TOutcome()>& step) { return core.runAction(step); }
    // The memory a run finds free, the threads and the budget are the
    // context's.
    static TActionContext& context(TVekoraCore& core) { return core.FCtx; }
};

} // namespace vek
