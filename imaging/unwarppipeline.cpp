/*
 * Schedules the unwarping of many photographs over a pool of threads and estimates the memory a
 * run needs. TPipeline keeps every piece of shared state (slots, turn, error, stop) under one
 * mutex: workers take decode, band and finish tasks from nextTask, run them unlocked and report
 * back through complete. The calling thread sits in waitAndTick, reporting progress and watching
 * the stop flag. Errors are kept only for the earliest specimen and rethrown after all threads
 * have joined; a stop takes precedence over any error.
 */
#include "imaging/unwarp.h"

#include "imaging/average.h"
#include "imaging/imagefiles.h"
#include "imaging/pixels.h"
#include "imaging/spread.h"
#include "imaging/unwarprows.h"
#include "imaging/workers.h"
#include "model/exception.h"
#include "model/specimen.h"
#include "numerics/matrix.h"
#include "numerics/tps.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

// The scheduler of UnwarpSpecimens: many photographs on a pool of threads.
namespace vek {

// Counts 3 bytes per pixel for each photograph's source and output frame, 12 per frame pixel for
// the sum, and with a spread one coverage byte per pixel per photograph plus the spread itself.
// Example: a 1000 x 1000 frame with 4,000,000-pixel sources, 3 photographs and a sum gives 3 * 3 *
// 5,000,000 + 12,000,000 = 57,000,000 bytes. A negative sourcePixels counts as 0.
std::int64_t UnwarpRunBytes(TUnwarpFrame frame, std::int64_t sourcePixels, int photographs, bool sum, bool spread)
{
    const std::int64_t framePixels = std::int64_t {frame.OutWidth} * frame.OutHeight;
    return photographs * 3 * (std::max<std::int64_t>(sourcePixels, 0) + framePixels) + (sum ? 12 * framePixels : 0)
        + (spread ? photographs * framePixels + TImageSpread::bytesFor(framePixels) : 0);
}

namespace {

using Clock = std::chrono::steady_clock;

// The pipeline of UnwarpSpecimens. Each photograph goes through three kinds
// of task: decoding (with its spline coefficients), bands of output rows, and
// its finish (added to the sum, then delivered). A free worker takes the
// finish whose turn it is, else a band of the earliest photograph with bands
// left, else decodes the next photograph while fewer than photographsAtOnce
// are under way. Finishes start in the order of the specimens.
class TPipeline {
public:
    // FAtOnce counts slots, including finished images still waiting for their turn, so it also
    // caps how many decoded sources and frames are held at once.
    TPipeline(const TSpecimen& Ref, const Tmatrix& L, const TiVect& index, const std::vector<TUnwarpJob>& jobs,
        const TUnwarpRun& run)
        : FRef(Ref), FL(L), FIndex(index), FJobs(jobs), FRun(run), FCount(static_cast<int>(jobs.size())),
          FWidth(run.frame.OutWidth), FHeight(run.frame.OutHeight)
    {
        const unsigned threads = WorkerCount(run.threads);
        FAtOnce = run.photographsAtOnce > 0 ? run.photographsAtOnce : static_cast<int>(threads) + 1;
        // Bands of about 200,000 pixel-landmark terms of 20 landmarks: a
        // millisecond or two, so that a stop is heard at once.
        const double perRow = std::max(1.0, double(FWidth) * std::max<int>(Ref.nLM(), 1) / 20.0);
        // Truncated and kept within 1..64 rows. Example: width 2000 with 40 landmarks gives perRow
        // 4000 and 50 rows; width 1000 with 20 landmarks gives 200, clamped to 64.
        FBandRows = static_cast<int>(std::clamp(200000.0 / perRow, 1.0, 64.0));
        FThreads = threads;
    }

    void run()
    {
        // Frame and spline errors are raised here, before any thread starts or any photograph is
        // decoded; the probe uses a coefficient set of nLM() + 3 entries, the size the decode step
        // gives each specimen.
        if (FWidth > 0 && FHeight > 0) {
            CheckFrameSize(FWidth, FHeight);
            ProbeSpline(FRef, Txy(static_cast<int>(FRef.nLM()) + 3), FHeight);
        }
        // A job with no photograph may lack its specimen, since it only passes its turn and is
        // never decoded.
        for (const TUnwarpJob& job : FJobs)
            if (!job.imagePath.empty() && !job.specimen)
                throw std::invalid_argument("UnwarpSpecimens: a job without its specimen");
        bool nothingToDo = false;
        {
            std::lock_guard lock(FMutex);
            // Skips the leading specimens without photograph; when none has one the run is
            // finished already and no thread is started.
            advanceTurn();
            nothingToDo = finishedLocked();
        }
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < FThreads && !nothingToDo; ++i) {
            try {
                workers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break; // the threads started carry on
            }
        }
        // This also covers the case of nothing to do: work() then finds the run finished and
        // returns at once.
        if (workers.empty())
            work(); // no thread to spare: all on the calling thread
        waitAndTick();
        for (auto& t : workers)
            t.join();
        // A stop wins over a recorded error.
        if (FStopped)
            throw EvekStopped();
        if (FError)
            std::rethrow_exception(FError);
        // The closing call reports every specimen done.
        if (FRun.progress)
            FRun.progress(FCount, 0);
    }

private:
    // A slot moves from Decoding to Unwarping, then to Unwarped once all its bands are done, and
    // to Finishing when its turn comes; with an empty frame it has no bands and goes straight from
    // Decoding to Unwarped.
    enum class TStage { Decoding, Unwarping, Unwarped, Finishing };
    struct TSlot {
        int job = 0;
        TStage stage = TStage::Decoding;
        std::unique_ptr<Txy> W;
        QImage source;
        // spline and pixels read the memory of source, so Finish releases them before the source.
        std::unique_ptr<TSplineSetup> spline;
        std::unique_ptr<TSourcePixels> pixels;
        QImage output;
        std::vector<std::uint8_t> coverage; // with a spread: the pixels the output covers
        // Taken once while decoding, so that the bands on different threads all write into the
        // same buffer without touching the QImage itself.
        uchar* outBits = nullptr;
        int bands = 0;
        // bandsNext is the next band to hand out, bandsDone the number ended; bands between them
        // are in flight on some thread.
        int bandsNext = 0;
        int bandsDone = 0;
    };
    enum class TKind { Decode, Band, Finish };
    struct TTask {
        TKind kind = TKind::Decode;
        TSlot* slot = nullptr;
        int band = 0;
    };

    bool hasImage(int job) const { return !FJobs[static_cast<size_t>(job)].imagePath.empty(); }
    // Nothing at or after the first failed specimen starts; an FErrorJob of -1 puts every specimen
    // beyond the limit.
    int limit() const { return std::min(FCount, FErrorJob); }

    // Specimens without photograph take their turn at once.
    void advanceTurn()
    {
        while (FTurn < limit() && !hasImage(FTurn))
            ++FTurn;
    }

    // Waits for the tasks in flight, since they still use slots and the callbacks.
    bool finishedLocked() const { return FRunning == 0 && (FStopped || FTurn >= limit()); }

    bool stopRequested() const { return FRun.stop && FRun.stop->load(std::memory_order_relaxed); }

    // The next task, under the lock.
    bool nextTask(TTask& task)
    {
        // A failed progress callback (FErrorJob -1) stops every kind of task, finishes included.
        if (FStopped || FErrorJob < 0)
            return false;
        // Only the slot whose job is FTurn may finish, so sums, spreads and delivery start in
        // specimen order.
        for (auto& s : FSlots)
            if (s->job == FTurn && FTurn < limit() && s->stage == TStage::Unwarped) {
                s->stage = TStage::Finishing;
                task = {TKind::Finish, s.get(), 0};
                return true;
            }
        // FSlots is in specimen order, so this picks a band of the earliest photograph that still
        // has bands.
        for (auto& s : FSlots)
            if (s->stage == TStage::Unwarping && s->bandsNext < s->bands && s->job < FErrorJob) {
                task = {TKind::Band, s.get(), s->bandsNext++};
                return true;
            }
        while (FNextDecode < limit() && !hasImage(FNextDecode))
            ++FNextDecode;
        // A new photograph is decoded only while fewer than FAtOnce slots exist.
        if (FNextDecode < limit() && static_cast<int>(FSlots.size()) < FAtOnce) {
            auto slot = std::make_unique<TSlot>();
            slot->job = FNextDecode++;
            task = {TKind::Decode, slot.get(), 0};
            FSlots.push_back(std::move(slot));
            return true;
        }
        return false;
    }

    void work()
    {
        std::unique_lock lock(FMutex);
        for (;;) {
            // The stop flag is read under the lock before each choice, so once seen no further
            // task is handed out.
            if (stopRequested())
                FStopped = true;
            TTask task;
            if (nextTask(task)) {
                // Counted before the lock is released so finishedLocked cannot report the end
                // while this task runs.
                ++FRunning;
                lock.unlock();
                std::exception_ptr error;
                try {
                    execute(task);
                } catch (...) {
                    error = std::current_exception();
                }
                lock.lock();
                --FRunning;
                // Both sides are woken: workers may find new tasks (a band, a decode, the next
                // turn) and the calling thread may find the run finished.
                complete(task, error);
                FWork.notify_all();
                FMain.notify_all();
                continue;
            }
            if (finishedLocked()) {
                FWork.notify_all();
                FMain.notify_all();
                return;
            }
            FWork.wait(lock);
        }
    }

    void execute(const TTask& task)
    {
        TSlot& s = *task.slot;
        switch (task.kind) {
        case TKind::Decode: {
            const TUnwarpJob& job = FJobs[static_cast<size_t>(s.job)];
            s.W = std::make_unique<Txy>(static_cast<int>(FRef.nLM()) + 3);
            // The coefficients come before the photograph is loaded, so a spline error of this
            // specimen is raised before its file is read.
            SplineCoefficients(*job.specimen, FL, FIndex, *s.W);
            s.source = As24(LoadImage24(job.imagePath));
            // With an empty frame only the coefficients and the file are checked; no bands follow
            // and Finish delivers a null image.
            if (FWidth <= 0 || FHeight <= 0)
                return;
            s.spline = std::make_unique<TSplineSetup>(FRef, *s.W, s.source);
            s.pixels = std::make_unique<TSourcePixels>(s.source);
            s.output = takeFrame();
            s.outBits = s.output.bits();
            if (FRun.spread)
                s.coverage.assign(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight), 0);
            // Rounds up. Example: height 1000 with 64-row bands gives 16 bands, the last covering
            // rows 960..999.
            s.bands = (FHeight + FBandRows - 1) / FBandRows;
            return;
        }
        case TKind::Band: {
            const int r0 = task.band * FBandRows;
            // Each band writes every pixel of its rows, so a reused frame's old contents are
            // overwritten once all bands are done.
            UnwarpRows(FRef, *s.W, s.spline->kernel, *s.pixels, s.outBits, s.output.bytesPerLine(), FWidth, FHeight, r0,
                std::min(FHeight, r0 + FBandRows), s.coverage.empty() ? nullptr : s.coverage.data());
            return;
        }
        case TKind::Finish: {
            s.pixels.reset();
            s.spline.reset();
            s.source = QImage();
            if (FRun.sum && !s.output.isNull())
                FRun.sum->add(s.output);
            if (FRun.spread && !s.output.isNull())
                FRun.spread->add(s.output, s.coverage.data());
            s.coverage = {};
            {
                std::lock_guard lock(FMutex);
                // FTurn moves on only after the sum and spread additions, so those run one at a
                // time in specimen order; deliver comes afterwards and may overlap with the next
                // finish.
                FTurn = s.job + 1;
                advanceTurn();
            }
            FWork.notify_all();
            FMain.notify_all();
            if (FRun.deliver)
                FRun.deliver(s.job, s.output);
            return;
        }
        }
    }

    // Under the lock, once a task has ended.
    void complete(const TTask& task, const std::exception_ptr& error)
    {
        TSlot& s = *task.slot;
        if (error) {
            // Only the error of the earliest specimen is kept.
            if (s.job < FErrorJob) {
                FErrorJob = s.job;
                FError = error;
            }
            // A failed decode or finish gives up its slot; a failed band stays, since other bands
            // of it may still be running.
            if (task.kind != TKind::Band)
                removeSlot(s);
            else
                s.bands = s.bandsNext; // no more bands of it; it never finishes
            return;
        }
        switch (task.kind) {
        case TKind::Decode:
            s.stage = s.bands > 0 ? TStage::Unwarping : TStage::Unwarped;
            break;
        case TKind::Band:
            if (++s.bandsDone == s.bands)
                s.stage = TStage::Unwarped;
            break;
        case TKind::Finish:
            // Its frame serves again when nobody kept the image.
            if (!s.output.isNull() && s.output.isDetached())
                FFreeFrames.push_back(std::move(s.output));
            removeSlot(s);
            break;
        }
        // The slots of specimens after an error are given up.
        if (FErrorJob < FCount)
            for (size_t i = 0; i < FSlots.size();) {
                TSlot& o = *FSlots[i];
                // A slot with a task in flight is kept, since that task still points to it; it is
                // given up at a later completion.
                const bool busy = o.stage == TStage::Decoding || o.stage == TStage::Finishing
                    || (o.stage == TStage::Unwarping && o.bandsDone < o.bandsNext);
                if (o.job > FErrorJob && !busy)
                    FSlots.erase(FSlots.begin() + static_cast<std::ptrdiff_t>(i));
                else
                    ++i;
            }
    }

    void removeSlot(const TSlot& s)
    {
        for (auto it = FSlots.begin(); it != FSlots.end(); ++it)
            if (it->get() == &s) {
                FSlots.erase(it);
                return;
            }
    }

    // Reuses a frame freed by a finished photograph before allocating a new one; it is called from
    // a decode task, so the lock is taken here and held only for the list.
    QImage takeFrame()
    {
        {
            std::lock_guard lock(FMutex);
            if (!FFreeFrames.empty()) {
                QImage frame = std::move(FFreeFrames.back());
                FFreeFrames.pop_back();
                return frame;
            }
        }
        return NewImage24(FWidth, FHeight);
    }

    // The calling thread: ticks every 15 ms or so until every task ended.
    void waitAndTick()
    {
        std::unique_lock lock(FMutex);
        auto last = Clock::now();
        // Wakes on any notification or every 15 ms, but calls progress at most about once per 15
        // ms, plus once more when the run has finished.
        while (!finishedLocked()) {
            FMain.wait_for(lock, std::chrono::milliseconds(15));
            if (Clock::now() - last < std::chrono::milliseconds(15) && !finishedLocked())
                continue;
            last = Clock::now();
            const int done = FTurn;
            double share = 0;
            for (const auto& s : FSlots)
                if (s->job == done && s->bands > 0)
                    share = static_cast<double>(s->bandsDone) / s->bands;
            // progress runs without the lock, so the workers are not held up by it.
            lock.unlock();
            std::exception_ptr error;
            try {
                if (FRun.progress)
                    FRun.progress(done, share);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error && FErrorJob >= 0) {
                // Only the first callback error is kept; it overrides any specimen error, and
                // finishedLocked then only waits for the running tasks.
                FErrorJob = -1; // before every specimen: nothing more starts
                FError = error;
            }
            if (stopRequested())
                FStopped = true;
            // Idle workers are woken to notice a stop or an error.
            FWork.notify_all();
        }
    }

    const TSpecimen& FRef;
    const Tmatrix& FL;
    const TiVect& FIndex;
    const std::vector<TUnwarpJob>& FJobs;
    const TUnwarpRun& FRun;
    const int FCount;
    const int FWidth;
    const int FHeight;
    unsigned FThreads = 1;
    int FAtOnce = 2;
    int FBandRows = 16;

    std::mutex FMutex;
    std::condition_variable FWork;
    std::condition_variable FMain;
    // Kept in specimen order because decodes are appended with increasing job numbers.
    std::vector<std::unique_ptr<TSlot>> FSlots; // in the order of the specimens
    std::vector<QImage> FFreeFrames;
    int FNextDecode = 0;
    // The next specimen to finish; it doubles as the count of specimens delivered or passed over.
    int FTurn = 0;
    int FRunning = 0;
    // The maximum means no error so far.
    int FErrorJob = std::numeric_limits<int>::max();
    std::exception_ptr FError;
    bool FStopped = false;
};

} // namespace

void UnwarpSpecimens(const TSpecimen& Ref, const Tmatrix& L, const TiVect& index, const std::vector<TUnwarpJob>& jobs,
    const TUnwarpRun& run)
{
    TPipeline pipeline(Ref, L, index, jobs, run);
    pipeline.run();
}

} // namespace vek
