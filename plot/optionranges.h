#pragma once

namespace vek {

class TOptions;
class TOptionsConsen;

// The ranges the option dialogs offer. A value read from the settings file
// is brought into them, so that a hand-edited or corrupt file (a radius of a
// billion, a label size of 0, a line style 7) is never drawn as it stands.
namespace OptionRange {
constexpr int MarginMin = 0, MarginMax = 99;
constexpr int RadiusMin = 0, RadiusMax = 99;
constexpr int LabelSizeMin = 3, LabelSizeMax = 72;
constexpr int CurveWidthMin = 1, CurveWidthMax = 9;
constexpr int ArrowWidthMin = 0, ArrowWidthMax = 9;
constexpr double MaxArrowPropMax = 1000;
} // namespace OptionRange

// Brings the plot keys into their ranges: numbers to the nearest bound, an
// unknown line style to the key's default. Margins then get the read rule
// (below 10 raised to 10).
void ClampPlotKeys(TOptions& options);

// The same for the arrow keys of the consensus set: a MaxArrowProp that is
// not a number becomes the default 30, others are kept within [0, 1000].
void ClampArrowKeys(TOptionsConsen& options);

} // namespace vek
