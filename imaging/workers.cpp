/*
 * Runs numbered tasks on a pool of threads. ParallelFor shares one TSharedRun: an atomic counter
 * hands out task numbers, helper threads and optionally the calling thread take tasks until none
 * are left or the run stops, and the calling thread calls tick about every 15 ms until the helpers
 * end. The first error of a task or of tick stops the run and is rethrown after the join; a user
 * stop that left tasks undone raises EvekStopped.
 */
#include "imaging/workers.h"

#include "model/exception.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vek {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto TickInterval = std::chrono::milliseconds(15);

struct TSharedRun {
    TSharedRun(const std::function<void(int)>& b, int n, const std::atomic<bool>* s)
        : body(b), taskCount(n), userStop(s)
    {
    }

    // A reference to the caller's function, valid because ParallelFor joins every thread before it
    // returns.
    const std::function<void(int)>& body;
    const int taskCount;
    const std::atomic<bool>* userStop;
    std::atomic<int> next {0};
    std::atomic<int> done {0};
    std::atomic<bool> stop {false};
    std::mutex mutex;
    std::condition_variable finished;
    // Helpers still running, under the mutex; the calling thread waits for it to reach zero.
    int running = 0;
    std::exception_ptr error;

    // Runs one task; false when there is none left or the run stops.
    bool runOne()
    {
        if (stop.load(std::memory_order_relaxed) || (userStop && userStop->load(std::memory_order_relaxed)))
            return false;
        // The counter may pass taskCount as threads keep asking; those numbers are simply refused.
        const int task = next.fetch_add(1, std::memory_order_relaxed);
        if (task >= taskCount)
            return false;
        try {
            body(task);
        } catch (...) {
            fail(std::current_exception());
            return false;
        }
        // Release pairs with the acquire read in tick, so the work of a counted task is visible
        // there.
        done.fetch_add(1, std::memory_order_release);
        return true;
    }

    void fail(std::exception_ptr e)
    {
        std::lock_guard lock(mutex);
        // Only the first error is kept, and the stop flag keeps any further task from starting.
        if (!error)
            error = std::move(e);
        stop = true;
    }
};

} // namespace

unsigned WorkerCount(unsigned requested)
{
    if (requested > 0)
        return requested;
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may report 0 when unknown; one thread is used then.
    return cores > 0 ? cores : 1;
}

void ParallelFor(int taskCount, unsigned threads, const std::function<void(int task)>& body,
    const std::function<void(int tasksDone)>& tick, const std::atomic<bool>* stop, TCaller caller)
{
    // Zero or negative counts return at once, without any tick.
    if (taskCount <= 0)
        return;
    TSharedRun run {body, taskCount, stop};
    // Never underflows: taskCount is positive and WorkerCount is at least 1. Example: 8 threads, 3
    // tasks and a working caller give min(8, 3) - 1 = 2 helpers.
    const unsigned helpers
        = std::min(WorkerCount(threads), static_cast<unsigned>(taskCount)) - (caller == TCaller::Works ? 1 : 0);
    std::vector<std::thread> workers;
    workers.reserve(helpers);
    {
        std::lock_guard lock(run.mutex);
        // Set before any helper starts, so the wait below cannot see zero too early.
        run.running = static_cast<int>(helpers);
    }
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            workers.emplace_back([&run] {
                while (run.runOne()) { }
                std::lock_guard lock(run.mutex);
                --run.running;
                run.finished.notify_one();
            });
        } catch (...) {
            // No more threads: the ones started and the calling thread carry on.
            std::lock_guard lock(run.mutex);
            // Takes back the threads not started, the failed one included. Example: with 4 helpers
            // and a failure at i = 2, running drops by 2.
            run.running -= static_cast<int>(helpers - i);
            break;
        }
    }

    auto lastTick = Clock::now();
    auto tickNow = [&] {
        if (!tick)
            return;
        try {
            tick(run.done.load(std::memory_order_acquire));
        } catch (...) {
            // An error of tick stops the run like an error of a task.
            run.fail(std::current_exception());
        }
        lastTick = Clock::now();
    };
    // Without helpers (none could be started) the calling thread works.
    if (caller == TCaller::Works || workers.empty())
        while (run.runOne()) {
            // The working caller ticks only between its own tasks, so a long task delays the tick.
            if (Clock::now() - lastTick >= TickInterval)
                tickNow();
        }
    for (;;) {
        {
            std::unique_lock lock(run.mutex);
            // Wakes when the last helper ends, or after 15 ms to tick.
            if (run.finished.wait_for(lock, TickInterval, [&] { return run.running == 0; }))
                break;
        }
        tickNow();
    }
    for (auto& t : workers)
        t.join();
    if (run.error)
        std::rethrow_exception(run.error);
    // An error wins over a stop; a stop that came after every task was done raises nothing.
    if (stop && stop->load(std::memory_order_relaxed) && run.done.load() < taskCount)
        throw EvekStopped();
}

void TickControl(const TUnwarpControl& control, int done, int total)
{
    // Does nothing when no progress callback is set.
    if (control.progress)
        control.progress(done, total);
}

} // namespace vek
