#include "plot/optionranges.h"

#include "plot/options.h"

#include <algorithm>
#include <cmath>

namespace vek {

namespace {

void clampStyle(TPenStyle& style, TPenStyle fallback)
{
    const int v = static_cast<int>(style);
    if (v < static_cast<int>(TPenStyle::Solid) || v > static_cast<int>(TPenStyle::DashDotDot))
        style = fallback;
}

} // namespace

void ClampPlotKeys(TOptions& o)
{
    using namespace OptionRange;
    o.radius = std::clamp(o.radius, RadiusMin, RadiusMax);
    o.LabelSize = std::clamp(o.LabelSize, LabelSizeMin, LabelSizeMax);
    o.CurveWidth = std::clamp(o.CurveWidth, CurveWidthMin, CurveWidthMax);
    clampStyle(o.CurveStyle, TPenStyle::Dot);
    // The dialogs offer 0 to 99; what the file holds below 10 reads as 10.
    o.xMargin = std::max(std::clamp(o.xMargin, MarginMin, MarginMax), 10);
    o.yMargin = std::max(std::clamp(o.yMargin, MarginMin, MarginMax), 10);
}

void ClampArrowKeys(TOptionsConsen& o)
{
    using namespace OptionRange;
    o.ArrowWidth = std::clamp(o.ArrowWidth, ArrowWidthMin, ArrowWidthMax);
    clampStyle(o.ArrowStyle, TPenStyle::Dash);
    // 0 (or less) is a setting a user can type: arrows without heads.
    if (std::isnan(o.MaxArrowProp))
        o.MaxArrowProp = 30;
    o.MaxArrowProp = std::clamp(o.MaxArrowProp, 0.0, MaxArrowPropMax);
}

} // namespace vek
