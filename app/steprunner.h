#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

class QObject;

namespace vek {

class TProgress;
class TUserInterface;

// Where the long part of the core's actions runs: on the thread that starts
// them (vekora-cli, the tests: the call returns when the step is done), or
// on a worker thread of its own while the home thread goes on painting (the
// program).
enum class TStepThread { Caller, Worker };

// Runs the core's steps one at a time. What a step says of its progress
// reaches the user interface on the home thread, in order; a message it
// shows there holds the step until the user has closed it, as a message box
// of the program does.
class TStepRunner {
public:
    // `home` lives on the home thread and outlives the runner.
    TStepRunner(QObject& home, TUserInterface& ui, TStepThread thread);
    // A step still running is asked to stop and waited for.
    ~TStepRunner();
    TStepRunner(const TStepRunner&) = delete;
    TStepRunner& operator=(const TStepRunner&) = delete;

    TStepThread thread() const { return FThread; }

    // Runs `run`, then calls `finish` on the home thread with what run
    // raised (null when nothing). On the caller's thread both are done when
    // start returns.
    void start(std::function<void(TProgress&)> run, std::function<void(std::exception_ptr)> finish);

    // An action starts or ends: a stop asked for in between is heard by its
    // step, one asked for while none runs is not.
    void begin();
    void end();
    // Sets the one stop flag while an action runs; only atomics, so safe
    // from a signal handler.
    void requestStop();
    bool stopRequested() const;
    // The progress of the action that runs, for its planning and commit on
    // the home thread.
    TProgress& progress();

    // Calls `call` on the home thread: at once from there, else queued after
    // everything the step said before.
    void onHome(std::function<void()> call);

    // Blocks until the running step's worker has ended and its finish has
    // run (the tests and the closing program; never from a step).
    void waitForStep();

private:
    class TStepProgress;
    struct TFinished;

    QObject& FHome;
    TUserInterface& FUi;
    const TStepThread FThread;
    std::unique_ptr<TStepProgress> FProgress;
    std::atomic<bool> FActive {false};
    std::thread FWorker;
    std::shared_ptr<TFinished> FFinished; // the home thread's only
};

} // namespace vek
