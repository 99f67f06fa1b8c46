#pragma once

#include "numerics/computehooks.h"

#include <functional>

namespace vek {

class TUserInterface;
struct TUnwarpControl;

// How a long image step shows that it runs (unwarping, averaging, estimating
// target images, saving every image of a run): the busy cursor and, for the
// steps that count their work, the gauge from 0, both undone on every way
// out; window messages run at the step's own points, so that windows keep
// painting.
class TImageProgress {
public:
    enum class TGauge { Shown, Hidden };

    TImageProgress(TUserInterface& ui, unsigned threads, TGauge gauge = TGauge::Shown);
    ~TImageProgress();
    TImageProgress(const TImageProgress&) = delete;
    TImageProgress& operator=(const TImageProgress&) = delete;

    // The gauge at `percent`, at most 100.
    void set(int percent) const;
    // Lets pending window messages run.
    void pump() const;
    // How the image loops run: the worker threads, the message pump, and
    // `progress` as rows of an image are done.
    TUnwarpControl control(std::function<void(int rowsDone, int rowsTotal)> progress) const;
    // The hooks of a fit within the step: the cursor, the message pump and
    // the error box; the gauge stays the step's.
    TComputeHooks fitHooks() const;

private:
    TUserInterface& FUi;
    unsigned FThreads;
    bool FGauge;
};

} // namespace vek
