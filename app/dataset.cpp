/*
 * Holds the loaded specimens and their means. Each mutator replaces state and then calls
 * changed(), and NextGeneration hands out numbers that increase across the whole process.
 */
#include "app/dataset.h"

#include "model/specimen.h"

#include <atomic>

namespace vek {

std::uint64_t TWorkspacePart::NextGeneration()
{
    // Parts of workspaces in different threads (the tests) never share a
    // number either.
    static std::atomic<std::uint64_t> next {0};
    // Pre-increment makes the first number 1, so 0 is never handed out.
    return ++next;
}

TDataSet::TDataSet() = default;
TDataSet::~TDataSet() = default;

bool TDataSet::loaded() const { return FData && !FData->empty(); }

bool TDataSet::anyImages() const { return FData && FData->AnyImages(); }

void TDataSet::commitLoad(TLoadedData loaded, double sizeFactor)
{
    FData = std::move(loaded.Data);
    FnLM = loaded.nLM;
    // Without data the count is 0, not a stale value.
    FnSpec = FData ? FData->Count() : 0;
    FDataFileName = std::move(loaded.DataFileName);
    FDataDir = std::move(loaded.DataDir);
    FMeanCentroidX = loaded.ReadMeanX;
    FMeanCentroidY = loaded.ReadMeanY;
    FReadMeanCsize = loaded.ReadMeanCsize;
    // A file mean of 40 with size factor 1.5 gives 60; the unscaled 40 stays in FReadMeanCsize.
    FMeanCsize = loaded.ReadMeanCsize * sizeFactor;
    FAveImageWidth = loaded.AveImageWidth;
    FAveImageHeight = loaded.AveImageHeight;
    FSelectedLM.reset();
    // Bit 0 stays clear; with nLM 300 only bits 1 to 255 are set.
    for (int i = 1; i <= FnLM && i <= 255; ++i)
        FSelectedLM.set(static_cast<std::size_t>(i));
    FRefusal = TLoadRefusal::None;
    changed();
}

void TDataSet::refuse(TLoadRefusal how)
{
    // Only the specimens are dropped; the counts, means and names from the last load stay as they
    // were.
    FData.reset();
    FRefusal = how;
    changed();
}

void TDataSet::replaceSpecimens(std::unique_ptr<TdataList> specimens)
{
    FData = std::move(specimens);
    changed();
}

void TDataSet::clear()
{
    FData.reset();
    FRefusal = TLoadRefusal::None;
    changed();
}

} // namespace vek
