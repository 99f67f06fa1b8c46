/*
 * Sizes a run of photographs against the memory it may use. It first finds the largest
 * photograph's pixel count from the image headers. It then starts with one photograph per worker
 * plus one and lowers that count until UnwarpRunBytes fits what is available. When even one
 * photograph does not fit, it fills the refusal text and gives no plan; otherwise it sets the
 * memory budget for the images kept.
 */
#include "app/memoryplan.h"

#include "imaging/imagefiles.h"
#include "imaging/memory.h"
#include "imaging/workers.h"
#include "model/exception.h"

#include <algorithm>

namespace vek {

std::optional<TImageRunPlan> PlanImageRun(const std::vector<TUnwarpJob>& jobs, const TUnwarpFrame& frame, bool spread,
    unsigned threads, std::int64_t budget, std::int64_t available, std::string& refusal)
{
    // The largest photograph, from the headers; one that cannot be read is
    // left to the run, which names it in the order of the specimens.
    std::int64_t source = 0;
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
    plan.photographsAtOnce = static_cast<int>(WorkerCount(threads)) + 1;
    auto need = [&] { return UnwarpRunBytes(frame, source, plan.photographsAtOnce, true, spread); };
    if (available > 0) {
        // With available at 0 or below nothing is trimmed, and the count never drops below one.
        while (plan.photographsAtOnce > 1 && need() > available)
            --plan.photographsAtOnce;
        if (need() > available) {
            // Rounds to the nearest million: 12,600,000 pixels gives "13" and 12,400,000 gives
            // "12".
            auto megapixels = [](std::int64_t pixels) { return std::to_string((pixels + 500000) / 1000000); };
            refusal = "Not enough memory for this run: it needs about " + MegabytesText(need())
                + " (a photograph of up to " + megapixels(source) + " megapixels with its unwarped image of "
                + megapixels(std::int64_t {frame.OutWidth} * frame.OutHeight)
                + " megapixels, and the sums of the average),\nand " + MegabytesText(available) + " are available.";
            return std::nullopt;
        }
    }
    if (budget > 0) {
        plan.imageBudget = budget;
    } else {
        plan.imageBudget = DefaultImageMemoryBytes();
        if (available > 0)
            plan.imageBudget = std::min(plan.imageBudget, (available - need()) / 4 * 3);
    }
    return plan;
}

} // namespace vek
