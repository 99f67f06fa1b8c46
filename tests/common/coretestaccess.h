#pragma once

#include "app/vekoracore.h"

namespace vek {

// The tests' way into the workspace, for states that take long runs to
// reach (results not saved); everything else goes through the core's actions.
struct TCoreTestAccess {
    static TWorkspace& workspace(TVekoraCore& core) { return core.FWs; }
};

} // namespace vek
