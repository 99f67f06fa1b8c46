/*
 * Keeps a plot window's deformation grid settings in the settings file, builds the grid layout for
 * a magnification and asks the user for a new one. Both reading and the dialog hold the
 * magnification between 0 and kMaxGridMagnification.
 */
#include "plot/widgets/gridcontrols.h"

#include "fileio/inifile.h"
#include "fileio/settings.h"

#include <QInputDialog>

#include <cmath>
#include <exception>

namespace vek {

namespace {
const std::string kSection = "DeformationGrid";
} // namespace

TGridSettings ReadGridSettings(const TIniFile* ini, const std::string& window, char decimal)
{
    TGridSettings s;
    if (!ini)
        return s;
    // The stored value is read with the struct's default as its fallback.
    s.Shown = IniReadBool(*ini, kSection, window, s.Shown);
    try {
        // Only a value inside 0 to kMaxGridMagnification replaces the default of 1; a read that
        // throws a std::exception also leaves it.
        const double m = IniReadFloat(*ini, kSection, window + "Magnification", s.Magnification, decimal);
        if (m >= 0 && m <= kMaxGridMagnification)
            s.Magnification = m;
    } catch (const std::exception&) {
        // the default stays
    }
    return s;
}

void WriteGridSettings(TIniFile* ini, const std::string& window, const TGridSettings& s, char decimal)
{
    // Without a settings file, nothing is written.
    if (!ini)
        return;
    IniWriteBool(*ini, kSection, window, s.Shown);
    IniWriteFloat(*ini, kSection, window + "Magnification", s.Magnification, decimal);
}

TGridLayout GridLayoutFor(double magnification)
{
    TGridLayout layout;
    // Only the magnification is set; every other field keeps TGridLayout's default.
    layout.Magnification = magnification;
    return layout;
}

std::optional<double> AskGridMagnification(QWidget* parent, double current)
{
    bool ok = false;
    // The dialog holds the value between 0 and the maximum, shows one decimal, and its arrows step
    // by 0.5.
    const double m = QInputDialog::getDouble(parent, QStringLiteral("Deformation grid"),
        QStringLiteral("Magnification of the deformation (0 draws the regular grid, 1 the deformation itself):"),
        current, 0, kMaxGridMagnification, 1, &ok, Qt::WindowFlags(), 0.5);
    if (!ok)
        return std::nullopt;
    return m;
}

} // namespace vek
