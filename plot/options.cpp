#include "plot/options.h"

#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "plot/optionranges.h"

namespace vek {

const std::array<TPenStyleName, 5> PenStyleNames = {{{"Solid", TPenStyle::Solid}, {"Dash", TPenStyle::Dash},
    {"Dot", TPenStyle::Dot}, {"DashDot", TPenStyle::DashDot}, {"DashDotDot", TPenStyle::DashDotDot}}};

TOptions::TOptions(const TIniFile& ini, std::string section) : name(std::move(section))
{
    radius = IniReadInteger(ini, name, "Radius", 3);
    PointFill = IniReadBool(ini, name, "PointFill", false);
    LabelPoints = IniReadBool(ini, name, "LabelPoints", false);
    LabelSize = IniReadInteger(ini, name, "LabelSize", 10);
    CurveWidth = IniReadInteger(ini, name, "CurveWidth", 1);
    CurveStyle = static_cast<TPenStyle>(IniReadInteger(ini, name, "CurveStyle", 2));
    xMargin = IniReadInteger(ini, name, "xMargin", 10);
    yMargin = IniReadInteger(ini, name, "yMargin", 10);
    if (xMargin < 10)
        xMargin = 10;
    if (yMargin < 10)
        yMargin = 10;
    BackgroundColor = IniReadInteger(ini, name, "BackgroundColor", 16777215);
    PointColor = IniReadInteger(ini, name, "PointColor", 0);
    CurveColor = IniReadInteger(ini, name, "CurveColor", 255);
    ClampPlotKeys(*this);
}

void TOptions::savePlotKeys(TIniFile& ini) const
{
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

void TOptions::Save(TIniFile& ini) const
{
    const TIniFile::TUpdate once(ini); // one write of the file for the whole set
    savePlotKeys(ini);
}

std::unique_ptr<TOptions> TOptions::Recreate(const TIniFile& ini) const
{
    return std::make_unique<TOptions>(ini, name);
}

// The arrow keys are read before the plot keys, as the file lists them.
TOptionsConsen::ArrowKeys TOptionsConsen::readArrowKeys(const TIniFile& ini, const std::string& section)
{
    ArrowKeys a {};
    a.color = IniReadInteger(ini, section, "ArrowColor", 32768);
    a.width = IniReadInteger(ini, section, "ArrowWidth", 1);
    a.style = static_cast<TPenStyle>(IniReadInteger(ini, section, "ArrowStyle", 1));
    a.maxProp = IniReadFloat(ini, section, "MaxArrowProp", 30);
    return a;
}

TOptionsConsen::TOptionsConsen(const TIniFile& ini, std::string section)
    : TOptionsConsen(ini, section, readArrowKeys(ini, section))
{
}

TOptionsConsen::TOptionsConsen(const TIniFile& ini, std::string section, const ArrowKeys& arrows)
    : TOptions(ini, std::move(section)), ArrowWidth(arrows.width), ArrowColor(arrows.color), ArrowStyle(arrows.style),
      MaxArrowProp(arrows.maxProp)
{
    ClampArrowKeys(*this);
}

void TOptionsConsen::Save(TIniFile& ini) const
{
    const TIniFile::TUpdate once(ini);
    IniWriteInteger(ini, name, "ArrowColor", ArrowColor);
    IniWriteInteger(ini, name, "ArrowWidth", ArrowWidth);
    IniWriteInteger(ini, name, "ArrowStyle", static_cast<int>(ArrowStyle));
    IniWriteFloat(ini, name, "MaxArrowProp", MaxArrowProp);
    savePlotKeys(ini);
}

std::unique_ptr<TOptions> TOptionsConsen::Recreate(const TIniFile& ini) const
{
    return std::make_unique<TOptionsConsen>(ini, name);
}

void ResetPlotOptions(TIniFile& ini, std::unique_ptr<TOptions>& options)
{
    ini.EraseSection(options->name);
    options = options->Recreate(ini);
}

} // namespace vek
