#pragma once

#include "imaging/shard.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vek {

// How a run of many photographs uses the machine.
struct TImageRunRequest {
    // Worker threads of the image pipeline: 0 for all cores.
    unsigned threads = 0;
    // The memory the images kept may take before the rest goes compressed
    // to a temporary file, in bytes: 0 for a quarter of the machine's memory
    // (within what is free when the run starts).
    std::int64_t memoryBudget = 0;
};

// "Unwarp", as the main window runs it (the defaults) or as vekora-cli asks
// for it.
struct TUnwarpRequest {
    TImageRunRequest run;
    // Also does what "Save all unwarped images ..." does with this chosen
    // name ("unw.png": unw01.PNG ...), each image as soon as it is made.
    std::optional<std::string> saveAs;
    // With saveAs: the images stay in the workspace too; else each gives up
    // its pixels once written ("Average" needs none of them).
    bool keepImages = true;
    // Gathers the spread of the images with their sums, for the standard
    // deviation and coverage images and the covered average.
    bool gatherSpread = true;
    // The average of these images takes each pixel over the images that
    // cover it ("Average covered pixels only").
    bool coveredAverage = false;
    // One shard of a run spread over several processes: only the specimens
    // of the shard are unwarped (the others keep an empty entry, as a
    // specimen without photograph), each under its number in the study.
    std::optional<TShard> shard;
};

// "Estimate targets": the machine, and the shard of the targets to estimate
// when the run is spread over several processes (the others keep an empty
// entry).
struct TEstimateRequest {
    TImageRunRequest run;
    std::optional<TShard> shard;
};

// "Save estimates to vek file ...": the vek file of the targets, and the
// name of their images as the image file name dialog gave it ("est.jpg":
// est_001.JPG ... beside the vek file).
struct TSaveEstimatesRequest {
    std::string vekFile;
    std::string imageName;
    unsigned threads = 0;
};

} // namespace vek
