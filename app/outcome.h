#pragma once

namespace vek {

// What became of an action the user started.
enum class TOutcome {
    // The action did its work. Errors that do not stop an operation (a stray
    // line in a landmark file) may have been shown on the way.
    Done,
    // The user cancelled a dialog of the action; nothing was done after it.
    Cancelled,
    // The action stopped before its work was done: an error stopped it (the
    // user has seen it, as a message or a report line), or it could not start,
    // with another action running or without what it works on.
    Failed,
    // The user stopped the action while it ran (Stop, Esc, an interrupt);
    // the workspace is as it was before the action.
    Stopped,
    // The action's long step runs on the worker thread; its outcome comes
    // with TVekoraCore::actionFinished.
    Running,
};

} // namespace vek
