/*
 * Wraps a computation so the gauge, progress text and busy cursor are put back whether compute
 * returns or throws, and out of memory becomes a message and false.
 */
#include "numerics/computehooks.h"

#include <new>

namespace vek {

bool RunUnderGauge(const TComputeHooks& hooks, bool busyWithoutGauge, const std::function<void()>& compute,
    const std::function<void()>& discard)
{
    const bool gauge = hooks.hasGauge();
    const bool busy = gauge || busyWithoutGauge;
    if (gauge) {
        hooks.showGauge(true);
        hooks.setProgress(0);
    }
    if (busy)
        hooks.busy();
    auto finish = [&] {
        hooks.progressText("");
        if (gauge)
            hooks.showGauge(false);
        if (busy)
            hooks.restore();
    };
    try {
        compute();
    } catch (const std::bad_alloc&) {
        // discard runs first, then finish hides the gauge, and only then does the error box
        // appear.
        discard();
        finish();
        hooks.errorMessage("Out of memory allocating arrays");
        return false;
    } catch (...) {
        discard();
        finish();
        throw;
    }
    finish();
    return true;
}

} // namespace vek
