#pragma once

namespace vek {

// The plot windows, as flags: an action asks for some of them to be closed.
enum TWindowFlag : unsigned {
    WinPlotData = 1u << 0,
    WinPlotCon = 1u << 1,
    WinPlotUnwarp = 1u << 2,
    WinPlotAve = 1u << 3,
    WinPlotEstImage = 1u << 4,
    WinPlotEstConfigs = 1u << 5,
    WinPlotDeviation = 1u << 6,
    WinPlotCoverage = 1u << 7,
    WinShapeVariation = 1u << 8,
};
inline constexpr unsigned kAllPlotWindows = (1u << 9) - 1;

} // namespace vek
