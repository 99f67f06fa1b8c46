#pragma once

#include "app/vekoracore.h"
#include "imaging/pictures.h"

#include <QImage>

namespace vek {

// The tests' way into the workspace, for states that take long runs to reach
// (results not saved); everything else goes through the core's actions.
struct TCoreTestAccess {
    static TWorkspace& workspace(TVekoraCore& core) { return core.FWs; }
    static TDataSet& data(TVekoraCore& core) { return core.FWs.FData; }
    static TReference& reference(TVekoraCore& core) { return core.FWs.FReference; }
    static TImageResults& images(TVekoraCore& core) { return core.FWs.FImages; }
    static TEstimates& estimates(TVekoraCore& core) { return core.FWs.FEstimates; }

    static void setAlignedSaved(TVekoraCore& core, bool saved) { reference(core).FAlignedSaved = saved; }
    static void setUnwarpedSaved(TVekoraCore& core, bool saved) { images(core).FUnwarpedSaved = saved; }
    static void setAverageSaved(TVekoraCore& core, bool saved) { images(core).FAverageSaved = saved; }
    static void setEstimatesSaved(TVekoraCore& core, bool saved) { estimates(core).FEstimatesSaved = saved; }
    static void setUnwarpedPictures(TVekoraCore& core, std::unique_ptr<TPicturesList> pictures)
    {
        images(core).FUnwarpedPictures = std::move(pictures);
    }
    static void setAverageBitmap(TVekoraCore& core, std::unique_ptr<QImage> average)
    {
        images(core).FAverageBitmap = std::move(average);
    }
    static std::unique_ptr<TPicturesList> takeEstimatedPictures(TVekoraCore& core)
    {
        return std::move(estimates(core).FEstimatedPictures);
    }
    static void setEstimatedPictures(TVekoraCore& core, std::unique_ptr<TPicturesList> pictures)
    {
        estimates(core).FEstimatedPictures = std::move(pictures);
    }

    // Runs a step of the test's own as the core runs its actions (busy, the
    // stop request, the progress, the outcome): a long step without long
    // data.
    static TOutcome run(TVekoraCore& core, std::function<void(TProgress&)> step)
    {
        return core.runAction([step = std::move(step)] {
            TStep s;
            s.run = step;
            s.commit = [] { return TOutcome::Done; };
            return TPlan(std::move(s));
        });
    }
    // The memory a run finds free.
    static void setAvailableMemory(TVekoraCore& core, std::function<std::int64_t()> available)
    {
        core.FCtx.availableMemory = std::move(available);
    }
};

} // namespace vek
