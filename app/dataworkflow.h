#pragma once

#include "app/step.h"

#include <functional>
#include <string>

namespace vek {

class TDataSet;
enum class TMode : int;
struct TActionContext;

// "Data ...": a landmark file read, checked and measured as the data of
// every mode. Owns the data part of the workspace.
class TDataWorkflow {
public:
    TDataWorkflow(TActionContext& ctx, TDataSet& data) : FCtx(ctx), FData(data) { }

    // Loads the file `fn`. The step reads the file, measures the photographs
    // it names and checks the study; its commit first calls
    // `clearWorkspace` (the results of the old data go with them), then
    // keeps the data, or nothing when the file was refused or an error
    // stopped the load. One specimen will do unless the "Modes" menu says
    // Consensus; `sizeFactor` scales the mean centroid size; the numbers read
    // with the decimal character `decimal`.
    TPlan planLoad(
        const std::string& fn, TMode modesMenu, double sizeFactor, char decimal, std::function<void()> clearWorkspace);
    // Frees the data (their part of ClearDataStorage).
    void clear();

private:
    TActionContext& FCtx;
    TDataSet& FData;
};

} // namespace vek
