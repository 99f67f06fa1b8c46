#include "app/workspace.h"

#include "fileio/inifile.h"
#include "imaging/pictures.h"
#include "model/specimen.h"
#include "plot/options.h"

namespace vek {

TWorkspace::TWorkspace() = default;
TWorkspace::~TWorkspace() = default;

std::unique_ptr<TOptions>& TWorkspace::plotOptions(TPlotOptionsKind kind)
{
    switch (kind) {
    case TPlotOptionsKind::Consensus:
        return ConsensusPlotOptions;
    case TPlotOptionsKind::Specimens:
        return SpecimenPlotOptions;
    case TPlotOptionsKind::Average:
        return AveragePlotOptions;
    case TPlotOptionsKind::Unwarp:
        return UnwarpPlotOptions;
    case TPlotOptionsKind::EstimatedConfigs:
        return EstimConfigsPlotOptions;
    case TPlotOptionsKind::EstimImage:
        break;
    }
    return EstimImagePlotOptions;
}

const TOptions* TWorkspace::plotOptions(TPlotOptionsKind kind) const
{
    return const_cast<TWorkspace*>(this)->plotOptions(kind).get();
}

TMode ModeOfIndex(int index)
{
    return static_cast<TMode>(index < 0 ? 0 : index >= kModeCount ? kModeCount - 1 : index);
}

} // namespace vek
