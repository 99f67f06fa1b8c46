#pragma once

#include "plot/deformationgrid.h"

#include <optional>
#include <string>

class QWidget;

namespace vek {

class TIniFile;

// The deformation grid of a plot window as the user set it, kept in the
// settings file's section "DeformationGrid" apart from the plots' option
// sets: for the window `key` ("Consensus", "Specimens"), whether it is shown
// (key "<window>") and its magnification (key "<window>Magnification").
struct TGridSettings {
    bool Shown = false;
    double Magnification = 1; // 0 to kMaxGridMagnification
};
inline constexpr double kMaxGridMagnification = 20;

// The stored settings, the magnification written with `decimal`; a value
// that does not read, or a magnification out of range, gives its default. No
// settings file: the defaults.
TGridSettings ReadGridSettings(const TIniFile* ini, const std::string& window, char decimal);
// Keeps the settings (a settings file that cannot be written keeps its
// reason, as for every setting).
void WriteGridSettings(TIniFile* ini, const std::string& window, const TGridSettings& settings, char decimal);

// The grid's layout for a magnification.
TGridLayout GridLayoutFor(double magnification);

// Asks for the magnification (0 draws the regular grid, 1 the deformation
// itself, more exaggerates it); nothing when cancelled.
std::optional<double> AskGridMagnification(QWidget* parent, double current);

} // namespace vek
