/*
 * Reaches the per-window option sets by kind and turns page numbers into modes.
 */
#include "app/workspace.h"

#include "fileio/inifile.h"

namespace vek {

TWorkspace::TWorkspace() = default;
TWorkspace::~TWorkspace() = default;

std::unique_ptr<TOptions>& TWorkspace::optionSet(TPlotOptionsKind kind) { return FOptionSets[static_cast<int>(kind)]; }

const TOptions* TWorkspace::plotOptions(TPlotOptionsKind kind) const
{
    return FOptionSets[static_cast<int>(kind)].get();
}

TMode ModeOfIndex(int index)
{
    // Out-of-range numbers stop at the ends: -1 gives Consensus, 5 gives Targets.
    return static_cast<TMode>(index < 0 ? 0 : index >= kModeCount ? kModeCount - 1 : index);
}

} // namespace vek
