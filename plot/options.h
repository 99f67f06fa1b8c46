#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vek {

class TIniFile;

// Colours in the settings' encoding: red in the lowest byte, then green,
// then blue.
using TColor = std::int32_t;

enum class TPenStyle : int { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4 };

struct TPenStyleName {
    const char* name;
    TPenStyle style;
};
// The line styles the option dialogs offer, in their order.
extern const std::array<TPenStyleName, 5> PenStyleNames;

// The plot windows with an option set each.
enum class TPlotOptionsKind { Consensus, Specimens, Average, Unwarp, EstimatedConfigs, EstimImage, ShapeVariation };
inline constexpr int kPlotOptionsKindCount = 7;

// The option set of one plot window, read from and saved to its section,
// reals with the decimal character `decimal`. A stored value that does not
// convert gives just its own key the default; the messages about such values
// are added to readErrors when it is given, one paragraph each.
class TOptions {
public:
    TOptions(const TIniFile& ini, std::string section, char decimal, std::string* readErrors = nullptr);
    virtual ~TOptions() = default;

    virtual void Save(TIniFile& ini, char decimal) const;
    // A new set of the same class read from the same section.
    virtual std::unique_ptr<TOptions> Recreate(const TIniFile& ini, char decimal) const;

    std::string name;
    int radius = 3;
    bool PointFill = false;
    bool LabelPoints = false;
    int LabelSize = 10;
    int CurveWidth = 1;
    TPenStyle CurveStyle = TPenStyle::Dot;
    int xMargin = 10;
    int yMargin = 10;
    TColor BackgroundColor = 16777215;
    TColor PointColor = 0;
    TColor CurveColor = 255;
    // The geometry of a paint (data window, scales, canvas size) is not part
    // of the set: each paint computes a TPlotScale (plot/render.h).

protected:
    void savePlotKeys(TIniFile& ini) const;
};

class TOptionsConsen : public TOptions {
public:
    TOptionsConsen(const TIniFile& ini, std::string section, char decimal, std::string* readErrors = nullptr);
    void Save(TIniFile& ini, char decimal) const override;
    std::unique_ptr<TOptions> Recreate(const TIniFile& ini, char decimal) const override;

    int ArrowWidth = 1;
    TColor ArrowColor = 32768;
    TPenStyle ArrowStyle = TPenStyle::Dash;
    double MaxArrowProp = 30;

private:
    struct ArrowKeys {
        TColor color;
        int width;
        TPenStyle style;
        double maxProp;
    };
    TOptionsConsen(
        const TIniFile& ini, std::string section, char decimal, const ArrowKeys& arrows, std::string* readErrors);
    static ArrowKeys readArrowKeys(
        const TIniFile& ini, const std::string& section, char decimal, std::string* readErrors);
};

// Each window has its own option type; they add nothing stored.
template <int Tag> class TTaggedOptions : public TOptions {
public:
    TTaggedOptions(const TIniFile& ini, std::string section, char decimal, std::string* readErrors = nullptr)
        : TOptions(ini, std::move(section), decimal, readErrors)
    {
    }
    std::unique_ptr<TOptions> Recreate(const TIniFile& ini, char decimal) const override
    {
        return std::make_unique<TTaggedOptions>(ini, name, decimal);
    }
};
using TPlotUnWarpOptions = TTaggedOptions<1>;
using TPlotAverageOptions = TTaggedOptions<2>;
using TPlotEstimConfigsOptions = TTaggedOptions<3>;
using TPlotEstimImageOptions = TTaggedOptions<4>;

// The shape variation window: its dots and landmarks as the other plots
// have them, the ends of a component in standard deviations (the images and
// shapes saved, the animation) and the frames of the animation (odd, so
// that the middle one is the consensus). Values out of range are brought
// into it: ends within [MinEndSds, MaxEndSds], frames within [MinFrames,
// MaxFrames] and an even number of frames up to the next odd one.
class TShapeVariationOptions : public TOptions {
public:
    static constexpr double DefaultEndSds = 2, MinEndSds = 0.1, MaxEndSds = 3;
    static constexpr int DefaultFrames = 21, MinFrames = 3, MaxFrames = 199;

    TShapeVariationOptions(const TIniFile& ini, std::string section, char decimal, std::string* readErrors = nullptr);
    void Save(TIniFile& ini, char decimal) const override;
    std::unique_ptr<TOptions> Recreate(const TIniFile& ini, char decimal) const override;

    double EndSds = DefaultEndSds;
    int Frames = DefaultFrames;

    // What the option dialog checks before it stores a value; empty when it
    // is fit.
    static std::string CheckEndSds(double sds, char decimal);
    static std::string CheckFrames(int frames);

private:
    void clamp();
};

// Erases the set's section from the file and gives a fresh set of the same
// class: every value is the default.
void ResetPlotOptions(TIniFile& ini, char decimal, std::unique_ptr<TOptions>& options);

} // namespace vek
