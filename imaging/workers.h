#pragma once

#include <functional>

namespace vek {

// The number of threads to use: all cores for 0, otherwise as asked.
unsigned WorkerCount(unsigned requested);

// Runs body(task) for task = 0..taskCount-1 on `threads` threads, the calling
// thread among them. Only the calling thread calls tick, with the number of
// tasks finished so far, between its own tasks and while it waits for the
// others, at intervals of about 15 ms, so that a GUI thread keeps painting.
// The first exception of a task or of tick stops handing out tasks and is
// rethrown once every thread has ended.
void ParallelFor(int taskCount, unsigned threads, const std::function<void(int task)>& body,
    const std::function<void(int tasksDone)>& tick);

// How a long image operation runs: the number of threads (0 for all cores),
// and what it asks of the user interface. progress and processMessages are
// called only from the calling thread, about every 15 ms while the work runs
// (and progress once more when it is complete); either may be empty.
struct TUnwarpControl {
    unsigned threads = 0;
    std::function<void(int rowsDone, int rowsTotal)> progress;
    std::function<void()> processMessages;
};

// Calls the user-interface callbacks of a control, from the calling thread.
void TickControl(const TUnwarpControl& control, int done, int total);

} // namespace vek
