#pragma once

#include <atomic>
#include <functional>

namespace vek {

// The number of threads to use: all cores for 0, otherwise as asked.
unsigned WorkerCount(unsigned requested);

// Whether the calling thread of ParallelFor takes tasks too, or only waits
// for the others (so that tick is never held up by a long task).
enum class TCaller { Works, Waits };

// Runs body(task) for task = 0..taskCount-1 on `threads` threads, the calling
// thread among them unless it only waits. Tasks are handed out in order.
// Only the calling thread calls tick, with the number of tasks finished so
// far, between its own tasks and while it waits for the others, at intervals
// of about 15 ms, so that a GUI thread keeps painting. The first exception of
// a task or of tick stops handing out tasks and is rethrown once every thread
// has ended. Once *stop is set, no task starts and EvekStopped is raised when
// the tasks at hand have ended.
void ParallelFor(int taskCount, unsigned threads, const std::function<void(int task)>& body,
    const std::function<void(int tasksDone)>& tick, const std::atomic<bool>* stop = nullptr,
    TCaller caller = TCaller::Works);

// How a long image operation runs: the number of threads (0 for all cores),
// and how far it is: progress is called only from the calling thread, about
// every 15 ms while the work runs and once more when it is complete; it may
// be empty.
struct TUnwarpControl {
    unsigned threads = 0;
    std::function<void(int rowsDone, int rowsTotal)> progress;
    // Set when the user asks the step to stop: the threads end the rows at
    // hand and the operation raises EvekStopped.
    const std::atomic<bool>* stop = nullptr;

    bool stopRequested() const { return stop && stop->load(std::memory_order_relaxed); }
};

// Calls the progress of a control, from the calling thread.
void TickControl(const TUnwarpControl& control, int done, int total);

} // namespace vek
