/*
 * Runs each core step either inline on the caller's thread or on one worker std::thread, and
 * brings what the step reports back to the home thread through queued Qt calls on the home
 * QObject. TStepProgress is the step's TProgress: on the home thread it calls the user interface
 * directly, and from the worker it merges gauge and text updates into one pending queued call and
 * holds the worker until a message has been shown. start launches the worker, which stores its
 * finish in a shared TFinished and queues waitForStep; waitForStep joins the worker, then runs
 * finish on the home thread. begin and end bracket an action so that requestStop only sets the
 * flag while one is active.
 */
#include "app/steprunner.h"

#include "app/userinterface.h"
#include "model/progress.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <string>

namespace vek {

// The progress of the running step. On the home thread it goes straight to
// the user interface; from the worker the gauge and the text are kept and
// shown on the home thread at its next turn (a burst of values shows the
// last), and a message waits there for the user.
class TStepRunner::TStepProgress final : public TProgress {
public:
    explicit TStepProgress(TStepRunner& runner) : FRunner(runner) { }

    void setPercent(int percent) override
    {
        if (onHome()) {
            FRunner.FUi.SetProgress(percent);
            return;
        }
        // Only the latest percent is kept: one stored before the pending update runs is
        // overwritten, so a burst shows its last value.
        FPercent.store(percent, std::memory_order_relaxed);
        post();
    }
    void setText(const std::string& text) override
    {
        if (onHome()) {
            FRunner.FUi.SetProgressText(text);
            return;
        }
        {
            const std::lock_guard lock(FMutex);
            FText = text;
            FTextChanged = true;
        }
        post();
    }
    void message(const std::string& text) override
    {
        if (onHome()) {
            FRunner.FUi.ErrorMessage(text);
            return;
        }
        // Shared with the queued call, so the flag stays alive if this wait ends early (abandoned)
        // before the home thread gets to the message.
        auto shown = std::make_shared<bool>(false);
        FRunner.onHome([this, text, shown] {
            FRunner.FUi.ErrorMessage(text);
            const std::lock_guard lock(FMutex);
            *shown = true;
            FShown.notify_all();
        });
        std::unique_lock lock(FMutex);
        // Holds the worker until the home thread has shown the message, or until the runner waits
        // for the step; without FAbandoned a worker waiting here and a home thread blocked in join
        // would wait for each other.
        FShown.wait(lock, [&] { return *shown || FAbandoned; });
    }
    const std::atomic<bool>& stopFlag() const override { return FStop; }

    std::atomic<bool> FStop {false};

    // The step is being waited for: its messages no longer hold it.
    void abandonMessages(bool abandoned)
    {
        const std::lock_guard lock(FMutex);
        FAbandoned = abandoned;
        FShown.notify_all();
    }

private:
    bool onHome() const { return QThread::currentThread() == FRunner.FHome.thread(); }

    void post()
    {
        // Only one queued update at a time: while one is pending, it picks up whatever was stored
        // here.
        if (FPosted.exchange(true))
            return;
        FRunner.onHome([this] {
            // Cleared before the values are read, so a value stored after this point queues a
            // fresh update instead of being lost.
            FPosted = false;
            const int percent = FPercent.load(std::memory_order_relaxed);
            // A value of -1 means no new percent since the last update; resetting it stops the
            // same value from being shown twice.
            if (percent >= 0) {
                FPercent.store(-1, std::memory_order_relaxed);
                FRunner.FUi.SetProgress(percent);
            }
            std::string text;
            bool changed = false;
            {
                const std::lock_guard lock(FMutex);
                // Takes the flag and clears it in one step under the lock.
                std::swap(changed, FTextChanged);
                text = FText;
            }
            if (changed)
                FRunner.FUi.SetProgressText(text);
        });
    }

    TStepRunner& FRunner;
    std::atomic<int> FPercent {-1};
    std::atomic<bool> FPosted {false};
    std::mutex FMutex;
    std::condition_variable FShown;
    std::string FText;
    bool FTextChanged = false;
    bool FAbandoned = false;
};

// What a worker's step hands back to the home thread once it has ended.
struct TStepRunner::TFinished {
    std::mutex mutex;
    std::function<void()> finish;
};

TStepRunner::TStepRunner(QObject& home, TUserInterface& ui, TStepThread thread)
    : FHome(home), FUi(ui), FThread(thread), FProgress(std::make_unique<TStepProgress>(*this))
{
}

TStepRunner::~TStepRunner()
{
    // The stop is set and message waits are released before the join, so a step that is working or
    // blocked on a message can end.
    if (FWorker.joinable()) {
        FProgress->FStop.store(true, std::memory_order_relaxed);
        FProgress->abandonMessages(true);
        FWorker.join();
    }
}

void TStepRunner::begin()
{
    // Clears a stop left over from before this action.
    FProgress->FStop.store(false, std::memory_order_relaxed);
    FActive.store(true);
}

void TStepRunner::end()
{
    FActive.store(false);
    FProgress->FStop.store(false, std::memory_order_relaxed);
}

void TStepRunner::requestStop()
{
    // A stop asked for while no action is active is dropped.
    if (FActive.load())
        FProgress->FStop.store(true, std::memory_order_relaxed);
}

bool TStepRunner::stopRequested() const { return FProgress->stopRequested(); }

TProgress& TStepRunner::progress() { return *FProgress; }

void TStepRunner::onHome(std::function<void()> call)
{
    if (QThread::currentThread() == FHome.thread()) {
        call();
        return;
    }
    // Queued calls to the same object run in the order they were posted, so this runs after the
    // step's earlier progress posts.
    QMetaObject::invokeMethod(&FHome, std::move(call), Qt::QueuedConnection);
}

void TStepRunner::start(std::function<void(TProgress&)> run, std::function<void(std::exception_ptr)> finish)
{
    // In caller mode, run and finish both complete before start returns, and finish runs on the
    // caller's thread.
    if (FThread == TStepThread::Caller) {
        std::exception_ptr error;
        try {
            run(*FProgress);
        } catch (...) {
            error = std::current_exception();
        }
        finish(error);
        return;
    }
    // Reset after the previous step's wait; otherwise message would return without waiting for the
    // user.
    FProgress->abandonMessages(false);
    auto finished = std::make_shared<TFinished>();
    FFinished = finished;
    FWorker = std::thread([this, run = std::move(run), finish = std::move(finish), finished] {
        std::exception_ptr error;
        try {
            run(*FProgress);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(finished->mutex);
            finished->finish = [finish, error] { finish(error); };
        }
        // Queues the join on the home thread; if waitForStep already ran by then, its joinable
        // check makes this call do nothing.
        QMetaObject::invokeMethod(
            &FHome, [this] { waitForStep(); }, Qt::QueuedConnection);
    });
}

void TStepRunner::waitForStep()
{
    if (!FWorker.joinable())
        return;
    // Releases any message wait first, because the home thread cannot show the message while it is
    // blocked in join.
    FProgress->abandonMessages(true);
    FWorker.join();
    std::shared_ptr<TFinished> finished;
    // Empties FFinished, so the finish runs once even if waitForStep is called again.
    std::swap(finished, FFinished);
    std::function<void()> finish;
    if (finished) {
        const std::lock_guard lock(finished->mutex);
        std::swap(finish, finished->finish);
    }
    if (finish)
        finish();
}

} // namespace vek
