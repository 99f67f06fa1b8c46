#pragma once

#include "numerics/computehooks.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vek {

class TUserInterface;
class TViewState;
struct TWorkspace;

// What every workflow works with: the workspace and the view state it
// changes, the user interface, the report and the requests to the windows.
struct TActionContext {
    TWorkspace& ws;
    TViewState& view;
    TUserInterface& ui;
    // Worker threads of the image steps: 0 for all cores.
    unsigned imageThreads = 0;
    // The memory the unwarped and estimated images may keep, in bytes: 0 for
    // the default, a quarter of the machine's memory.
    std::int64_t imageMemory = 0;
    // The memory free for a run, in bytes (empty: what the system says).
    std::function<std::int64_t()> availableMemory;
    // Asks the window to close these plot windows (TWindowFlag values).
    std::function<void(unsigned windows)> closeWindows;
    // Set when the user asks the running step to stop; cleared as each action
    // starts. Worker threads read it too.
    std::atomic<bool> stop {false};

    // Writes one report line.
    void report(const std::string& line) const;
    // The report as a line sink for the computations and prints: it writes
    // nothing while no report is bound.
    std::function<void(const std::string&)> reportProc() const;
    // The hooks of a superimposition: the gauge, the busy cursor, the message
    // pump and the box for errors that do not stop it.
    TComputeHooks computeHooks() const;
    // True once the user has asked the running step to stop.
    bool stopRequested() const { return stop.load(std::memory_order_relaxed); }
    // Raises EvekStopped when the user has asked the running step to stop.
    void checkStop() const;
};

} // namespace vek
