/*
 * Reads and writes the option set of each plot window in its section of the settings file. Each
 * constructor reads its keys through readOrDefault, which turns a value that does not convert into
 * the key's default plus a message appended to readErrors, and then brings the values into range.
 * Each Save wraps its writes in one TIniFile::TUpdate and writes the shared plot keys through
 * savePlotKeys. Recreate builds a new set of the same class from the same section, and
 * ResetPlotOptions erases that section first so the new set holds only defaults.
 */
#include "plot/options.h"

#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "plot/optionranges.h"

#include <algorithm>
#include <cmath>

namespace vek {

// Each entry sits at the index equal to its style's numeric value, Solid at 0 through DashDotDot
// at 4.
const std::array<TPenStyleName, 5> PenStyleNames = {{{"Solid", TPenStyle::Solid}, {"Dash", TPenStyle::Dash},
    {"Dot", TPenStyle::Dot}, {"DashDot", TPenStyle::DashDot}, {"DashDotDot", TPenStyle::DashDotDot}}};

namespace {

// A stored value that does not convert leaves its own key at the default and
// adds a message; the other keys of the set are read as they are.
void noteBadValue(std::string* errors, const std::string& what, const char* key, const std::string& section)
{
    // Without an errors string the bad value still falls back to the default, only silently.
    if (!errors)
        return;
    // Messages are separated by a blank line, so the first one gets no leading separator.
    if (!errors->empty())
        *errors += "\n\n";
    *errors += what + "\nfor " + key + " in section [" + section + "] of the settings file;\nits default is used.";
}

// A typed read that gives the default, and a message, for a value that does
// not convert.
template <typename T, typename Read>
T readOrDefault(const Read& read, const std::string& section, const char* key, T def, std::string* errors)
{
    // Only EvekException is turned into the default; any other exception leaves the constructor.
    try {
        return read();
    } catch (const EvekException& e) {
        noteBadValue(errors, e.what(), key, section);
        return def;
    }
}

int readInteger(const TIniFile& ini, const std::string& section, const char* key, int def, std::string* errors)
{
    // def serves twice: it is handed to IniReadInteger and also returned when that call throws.
    return readOrDefault([&] { return IniReadInteger(ini, section, key, def); }, section, key, def, errors);
}

double readFloat(
    const TIniFile& ini, const std::string& section, const char* key, double def, char decimal, std::string* errors)
{
    return readOrDefault([&] { return IniReadFloat(ini, section, key, def, decimal); }, section, key, def, errors);
}

} // namespace

// The decimal character goes unused because every base key is an integer or a bool.
TOptions::TOptions(const TIniFile& ini, std::string section, char /*decimal: no reals*/, std::string* readErrors)
    : name(std::move(section))
{
    std::string* e = readErrors;
    radius = readInteger(ini, name, "Radius", 3, e);
    PointFill = IniReadBool(ini, name, "PointFill", false);
    LabelPoints = IniReadBool(ini, name, "LabelPoints", false);
    LabelSize = readInteger(ini, name, "LabelSize", 10, e);
    CurveWidth = readInteger(ini, name, "CurveWidth", 1, e);
    // Any stored int is cast as it stands; a value outside 0 to 4 is put back to the default by
    // ClampPlotKeys at the end. The default 2 is Dot, matching the member's initializer.
    CurveStyle = static_cast<TPenStyle>(readInteger(ini, name, "CurveStyle", 2, e));
    xMargin = readInteger(ini, name, "xMargin", 10, e);
    yMargin = readInteger(ini, name, "yMargin", 10, e);
    // A stored margin of 4 becomes 10, and so does a negative one.
    if (xMargin < 10)
        xMargin = 10;
    if (yMargin < 10)
        yMargin = 10;
    // In the settings' byte order 16777215 is all three bytes at 255, which is white, and
    // CurveColor's 255 is full red.
    BackgroundColor = readInteger(ini, name, "BackgroundColor", 16777215, e);
    PointColor = readInteger(ini, name, "PointColor", 0, e);
    CurveColor = readInteger(ini, name, "CurveColor", 255, e);
    // This runs last so that every value read above, not only the defaults, ends inside the
    // dialogs' ranges.
    ClampPlotKeys(*this);
}

void TOptions::savePlotKeys(TIniFile& ini) const
{
    // Opens no update of its own; each Save opens one around its call.
    IniWriteInteger(ini, name, "Radius", radius);
    IniWriteBool(ini, name, "PointFill", PointFill);
    IniWriteBool(ini, name, "LabelPoints", LabelPoints);
    IniWriteInteger(ini, name, "LabelSize", LabelSize);
    IniWriteInteger(ini, name, "CurveWidth", CurveWidth);
    IniWriteInteger(ini, name, "CurveStyle", static_cast<int>(CurveStyle));
    IniWriteInteger(ini, name, "xMargin", xMargin);
    IniWriteInteger(ini, name, "yMargin", yMargin);
    IniWriteInteger(ini, name, "BackgroundColor", BackgroundColor);
    IniWriteInteger(ini, name, "PointColor", PointColor);
    IniWriteInteger(ini, name, "CurveColor", CurveColor);
}

void TOptions::Save(TIniFile& ini, char /*decimal: no reals*/) const
{
    const TIniFile::TUpdate once(ini); // one write of the file for the whole set
    savePlotKeys(ini);
}

std::unique_ptr<TOptions> TOptions::Recreate(const TIniFile& ini, char decimal) const
{
    // No readErrors is passed, so messages about bad values in a recreated set are dropped.
    return std::make_unique<TOptions>(ini, name, decimal);
}

// The arrow keys are read before the plot keys, as the file lists them.
TOptionsConsen::ArrowKeys TOptionsConsen::readArrowKeys(
    const TIniFile& ini, const std::string& section, char decimal, std::string* readErrors)
{
    ArrowKeys a {};
    a.color = readInteger(ini, section, "ArrowColor", 32768, readErrors);
    a.width = readInteger(ini, section, "ArrowWidth", 1, readErrors);
    // The default 1 is Dash; an out-of-range style is corrected later by ClampArrowKeys.
    a.style = static_cast<TPenStyle>(readInteger(ini, section, "ArrowStyle", 1, readErrors));
    a.maxProp = readFloat(ini, section, "MaxArrowProp", 30, decimal, readErrors);
    return a;
}

// readArrowKeys runs as an argument of the delegated constructor, before that constructor builds
// the TOptions base, so arrow messages land in readErrors ahead of the plot-key messages.
TOptionsConsen::TOptionsConsen(const TIniFile& ini, std::string section, char decimal, std::string* readErrors)
    : TOptionsConsen(ini, section, decimal, readArrowKeys(ini, section, decimal, readErrors), readErrors)
{
}

TOptionsConsen::TOptionsConsen(
    const TIniFile& ini, std::string section, char decimal, const ArrowKeys& arrows, std::string* readErrors)
    : TOptions(ini, std::move(section), decimal, readErrors), ArrowWidth(arrows.width), ArrowColor(arrows.color),
      ArrowStyle(arrows.style), MaxArrowProp(arrows.maxProp)
{
    // Runs after the base constructor has already clamped the plot keys.
    ClampArrowKeys(*this);
}

void TOptionsConsen::Save(TIniFile& ini, char decimal) const
{
    const TIniFile::TUpdate once(ini);
    // The arrow keys and then the plot keys are all written inside the single update opened above.
    IniWriteInteger(ini, name, "ArrowColor", ArrowColor);
    IniWriteInteger(ini, name, "ArrowWidth", ArrowWidth);
    IniWriteInteger(ini, name, "ArrowStyle", static_cast<int>(ArrowStyle));
    IniWriteFloat(ini, name, "MaxArrowProp", MaxArrowProp, decimal);
    savePlotKeys(ini);
}

std::unique_ptr<TOptions> TOptionsConsen::Recreate(const TIniFile& ini, char decimal) const
{
    return std::make_unique<TOptionsConsen>(ini, name, decimal);
}

TShapeVariationOptions::TShapeVariationOptions(
    const TIniFile& ini, std::string section, char decimal, std::string* readErrors)
    : TOptions(ini, std::move(section), decimal, readErrors)
{
    // These are read after the base keys, with decimal used here for the real EndSds.
    EndSds = readFloat(ini, name, "EndSds", DefaultEndSds, decimal, readErrors);
    Frames = readInteger(ini, name, "Frames", DefaultFrames, readErrors);
    clamp();
}

void TShapeVariationOptions::clamp()
{
    // A NaN or infinite value becomes the default 2; otherwise 5 becomes 3 and 0.05 becomes 0.1.
    EndSds = std::isfinite(EndSds) ? std::clamp(EndSds, MinEndSds, MaxEndSds) : DefaultEndSds;
    Frames = std::clamp(Frames, MinFrames, MaxFrames);
    // An even count goes up to the next odd one, for example 20 to 21. MaxFrames is odd, so a
    // clamped even value of at most 198 never passes 199.
    if (Frames % 2 == 0)
        ++Frames;
}

std::string TShapeVariationOptions::CheckEndSds(double sds, char decimal)
{
    // NaN fails both comparisons, so it gets the message.
    if (sds >= MinEndSds && sds <= MaxEndSds)
        return {};
    return "The ends must lie from " + FormatGeneral(MinEndSds, decimal) + " to " + FormatGeneral(MaxEndSds, decimal)
        + " standard deviations.";
}

std::string TShapeVariationOptions::CheckFrames(int frames)
{
    // Negative values are already rejected by the MinFrames bound before the oddness test.
    if (frames >= MinFrames && frames <= MaxFrames && frames % 2 == 1)
        return {};
    return "The number of frames must be odd, from " + std::to_string(MinFrames) + " to " + std::to_string(MaxFrames)
        + ".";
}

void TShapeVariationOptions::Save(TIniFile& ini, char decimal) const
{
    const TIniFile::TUpdate once(ini);
    savePlotKeys(ini);
    IniWriteFloat(ini, name, "EndSds", EndSds, decimal);
    IniWriteInteger(ini, name, "Frames", Frames);
}

std::unique_ptr<TOptions> TShapeVariationOptions::Recreate(const TIniFile& ini, char decimal) const
{
    return std::make_unique<TShapeVariationOptions>(ini, name, decimal);
}

void ResetPlotOptions(TIniFile& ini, char decimal, std::unique_ptr<TOptions>& options)
{
    // Recreate then reads from a section that no longer exists, so the replaced object has only
    // defaults. The old set is destroyed by the unique_ptr assignment.
    ini.EraseSection(options->name);
    options = options->Recreate(ini, decimal);
}

} // namespace vek
