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

} // namespace vek
