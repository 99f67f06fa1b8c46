#pragma once

#include <string>

class QWidget;

namespace vek {

class TIniFile;

// A window's placement in section "WinPos" under the window's name: written
// when the window closes, read when it is shown (and applied when it still
// lies on a screen). Nothing happens without a settings file.
void SaveWindowPlacement(const QWidget& window, TIniFile* settings, const std::string& key);
// True when a placement was found and applied.
bool LoadWindowPlacement(QWidget& window, const TIniFile* settings, const std::string& key);

// Keeps a window within the screen it opens on: no larger than the screen's
// available area (less the window's frame) and moved inside it.
void FitToScreen(QWidget& window);

// Positions and sizes a window from the keys Left, Top, Height and Width of
// a section: -999 (or a missing key) for Left or Top leaves the position to
// the system; a height or width above 0 replaces the designed one.
void PlaceFormFromSettings(QWidget& window, const TIniFile& settings, const std::string& section);

} // namespace vek
