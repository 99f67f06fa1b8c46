#pragma once

#include "numerics/computehooks.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vek {

struct TActionContext;
struct TUnwarpControl;
struct TUnwarpRun;

// How a long image step shows that it runs (unwarping, averaging, estimating
// target images, saving every image of a run): the busy cursor and, for the
// steps that count their work, the gauge from 0, both undone on every way
// out, with the text beside the gauge emptied; window messages run at the
// step's own points, so that windows keep painting and a stop is heard.
class TImageProgress {
public:
    enum class TGauge { Shown, Hidden };

    explicit TImageProgress(const TActionContext& ctx, TGauge gauge = TGauge::Shown);
    ~TImageProgress();
    TImageProgress(const TImageProgress&) = delete;
    TImageProgress& operator=(const TImageProgress&) = delete;

    // The gauge at `percent`, at most 100.
    void set(int percent) const;
    // The text beside the gauge ("Unwarping 23 of 60").
    void text(const std::string& text) const;
    // Lets pending window messages run.
    void pump() const;
    // Raises EvekStopped once the user has asked the step to stop.
    void checkStop() const;
    // How the image loops run: the worker threads, the message pump, the
    // stop request, and `progress` as rows of an image are done.
    TUnwarpControl control(std::function<void(int rowsDone, int rowsTotal)> progress) const;
    // A run of many photographs with the same threads, pump and stop request.
    TUnwarpRun run() const;
    // The hooks of a fit or a spline set-up within the step: the cursor, the
    // message pump, the stop request, the text and the error box; the gauge
    // stays the step's.
    TComputeHooks fitHooks() const;

private:
    const TActionContext& FCtx;
    bool FGauge;
};

} // namespace vek

namespace vek {

struct TUnwarpJob;
struct TUnwarpFrame;

// How a run of many photographs fits in memory: the photographs worked on at
// once and the memory budget of the images kept.
struct TImageRunPlan {
    int photographsAtOnce = 1;
    std::int64_t imageBudget = 0;
};

// Plans a run onto `frame`: what it needs at once (photographs with their
// output frames, and the sums of the average) against the memory available,
// with fewer photographs at once when all would not fit. When even one does
// not fit, the user is told the need and what is available, and there is no
// plan. The budget of the images kept is the one set (ctx.imageMemory), or
// by default a quarter of the machine's memory within what is available.
// With `spread`, the run gathers the spread of the images too.
std::optional<TImageRunPlan> PlanImageRun(
    const TActionContext& ctx, const std::vector<TUnwarpJob>& jobs, const TUnwarpFrame& frame, bool spread = false);

} // namespace vek
