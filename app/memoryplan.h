#pragma once

#include "imaging/unwarp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vek {

// How a run of many photographs fits in memory: the photographs worked on at
// once and the memory budget of the images kept.
struct TImageRunPlan {
    int photographsAtOnce = 1;
    std::int64_t imageBudget = 0;
};

// What a run onto `frame` needs at once (photographs with their output
// frames, and the sums of the average; with `spread`, the spread too)
// against `available` bytes (0: unknown), with fewer photographs at once when
// all would not fit. `budget` is the memory the images kept may take (0: a
// quarter of the machine's memory within what is available). When even one
// photograph does not fit, there is no plan and `refusal` says the need and
// what is available.
std::optional<TImageRunPlan> PlanImageRun(const std::vector<TUnwarpJob>& jobs, const TUnwarpFrame& frame, bool spread,
    unsigned threads, std::int64_t budget, std::int64_t available, std::string& refusal);

} // namespace vek
