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

// The six plot windows, each with its option set.
enum class TPlotOptionsKind { Consensus, Specimens, Average, Unwarp, EstimatedConfigs, EstimImage };
inline constexpr int kPlotOptionsKindCount = 6;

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

// Erases the set's section from the file and gives a fresh set of the same
// class: every value is the default.
void ResetPlotOptions(TIniFile& ini, char decimal, std::unique_ptr<TOptions>& options);

} // namespace vek
