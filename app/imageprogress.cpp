/*
 * Brackets a long image step with the context's UI: the constructor sets the busy cursor and,
 * unless hidden, a gauge at 0, and the destructor empties the progress text, hides the gauge and
 * restores the cursor, so an object on the stack undoes them on every way out. The other methods
 * build the control, run and hook structures that image loops and fits take, sharing the context's
 * thread count and stop flag and pumping messages through this object, so those structures must
 * not outlive it. PlanImageRun sizes a run of photographs to the memory available.
 */
#include "app/imageprogress.h"

#include "app/actioncontext.h"
#include "app/userinterface.h"
#include "imaging/imagefiles.h"
#include "imaging/memory.h"
#include "imaging/unwarp.h"
#include "imaging/workers.h"
#include "model/exception.h"

#include <algorithm>

namespace vek {

// With TGauge::Hidden the gauge is left alone here, in set and in the destructor; the cursor and
// text are handled either way.
TImageProgress::TImageProgress(const TActionContext& ctx, TGauge gauge) : FCtx(ctx), FGauge(gauge == TGauge::Shown)
{
    if (FGauge) {
        FCtx.ui.SetProgress(0);
        FCtx.ui.ShowProgress(true);
    }
    FCtx.ui.SetBusyCursor();
}

TImageProgress::~TImageProgress()
{
    FCtx.ui.SetProgressText("");
    if (FGauge)
        FCtx.ui.ShowProgress(false);
    FCtx.ui.RestoreCursor();
}

void TImageProgress::set(int percent) const
{
    if (FGauge)
        FCtx.ui.SetProgress(std::min(100, percent));
}

void TImageProgress::text(const std::string& text) const { FCtx.ui.SetProgressText(text); }

void TImageProgress::pump() const { FCtx.ui.ProcessMessages(); }

void TImageProgress::checkStop() const { FCtx.checkStop(); }

TUnwarpControl TImageProgress::control(std::function<void(int rowsDone, int rowsTotal)> progress) const
{
    TUnwarpControl control;
    control.threads = FCtx.imageThreads;
    // The pump captures this object, so the returned control must not be used after it is
    // destroyed.
    control.processMessages = [this] { pump(); };
    control.progress = std::move(progress);
    control.stop = &FCtx.stop;
    return control;
}

TUnwarpRun TImageProgress::run() const
{
    TUnwarpRun run;
    run.threads = FCtx.imageThreads;
    run.processMessages = [this] { pump(); };
    run.stop = &FCtx.stop;
    return run;
}

TComputeHooks TImageProgress::fitHooks() const
{
    TComputeHooks hooks;
    hooks.SetBusyCursor = [this] { FCtx.ui.SetBusyCursor(); };
    hooks.RestoreCursor = [this] { FCtx.ui.RestoreCursor(); };
    hooks.ProcessMessages = [this] { pump(); };
    hooks.ErrorMessage = [this](const std::string& text) { FCtx.ui.ErrorMessage(text); };
    hooks.StopRequested = [this] { return FCtx.stopRequested(); };
    hooks.SetProgressText = [this](const std::string& text) { FCtx.ui.SetProgressText(text); };
    return hooks;
}

std::optional<TImageRunPlan> PlanImageRun(
    const TActionContext& ctx, const std::vector<TUnwarpJob>& jobs, const TUnwarpFrame& frame, bool spread)
{
    // The largest photograph, from the headers; one that cannot be read is
    // left to the run, which names it in the order of the specimens.
    std::int64_t source = 0;
    // Only the headers are read; an empty path or a photograph that cannot be measured is skipped,
    // so source can stay 0.
    for (const TUnwarpJob& job : jobs) {
        if (job.imagePath.empty())
            continue;
        try {
            const QSize size = MeasureImage(job.imagePath);
            source = std::max(source, std::int64_t {size.width()} * size.height());
        } catch (const EvekException&) {
        }
    }
    TImageRunPlan plan;
    // Starts at one photograph per worker plus one, then drops one at a time until the need fits
    // or only one is left: with 4 workers it tries 5, then 4, and so on.
    plan.photographsAtOnce = static_cast<int>(WorkerCount(ctx.imageThreads)) + 1;
    const std::int64_t available = ctx.availableMemory ? ctx.availableMemory() : AvailableMemoryBytes();
    auto need = [&] { return UnwarpRunBytes(frame, source, plan.photographsAtOnce, true, spread); };
    // A figure of zero or less for available memory means no check is made and the count stays at
    // its maximum.
    if (available > 0) {
        while (plan.photographsAtOnce > 1 && need() > available)
            --plan.photographsAtOnce;
        if (need() > available) {
            // Rounds a pixel count to the nearest million: 12,600,000 pixels read as 13.
            auto megapixels = [](std::int64_t pixels) { return std::to_string((pixels + 500000) / 1000000); };
            ctx.ui.ErrorMessage("Not enough memory for this run: it needs about " + MegabytesText(need())
                + " (a photograph of up to " + megapixels(source) + " megapixels with its unwarped image of "
                + megapixels(std::int64_t {frame.OutWidth} * frame.OutHeight)
                + " megapixels, and the sums of the average),\nand " + MegabytesText(available) + " are available.");
            return std::nullopt;
        }
    }
    // A budget set in the context is used as it is; otherwise the default is capped at three
    // quarters of what remains after the run's need: 8 GB available and a 2 GB need give at most
    // 4.5 GB.
    if (ctx.imageMemory > 0) {
        plan.imageBudget = ctx.imageMemory;
    } else {
        plan.imageBudget = DefaultImageMemoryBytes();
        if (available > 0)
            plan.imageBudget = std::min(plan.imageBudget, (available - need()) / 4 * 3);
    }
    return plan;
}

} // namespace vek
