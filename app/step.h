#pragma once

#include "app/outcome.h"

#include <functional>
#include <variant>

namespace vek {

class TProgress;

// The long part of an action and what follows it. An action first plans on
// the core's thread: it reads the workspace, asks nothing and may refuse at
// once. `run` then works on what the plan gave it, on a worker thread in the
// program (on the caller's thread in vekora-cli and the tests): it changes
// nothing of the workspace, says how far it is and hears a stop through its
// progress. `commit` changes the workspace in one step, on the core's
// thread, once run has ended.
struct TStep {
    std::function<void(TProgress& progress)> run;
    std::function<TOutcome()> commit;
    // After run raised an error (not a stop), on the core's thread, before
    // the error is shown: what of the run the workspace keeps (the images
    // made before the error). Empty: nothing.
    std::function<void()> keepPartial;
};

// What planning an action gives: the step to run, or the outcome at once
// (refused, nothing to do, or done already: a short action needs no step).
using TPlan = std::variant<TOutcome, TStep>;

} // namespace vek
