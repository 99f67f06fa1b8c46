#pragma once

#include <QColor>
#include <QPalette>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QProgressBar;

namespace vek {

class TIniFile;

// The window styles of the program: its own themes (a Qt style with a
// palette of their own) and the styles Qt offers as they come. A style is
// known by its name; names compare without regard to letter case.

inline constexpr const char* kDefaultStyle = "Iceberg Classico";

// The colours of one theme.
struct TThemeColours {
    QRgb window, windowText;
    QRgb base, alternateBase, text, placeholderText;
    QRgb button, buttonText;
    QRgb highlight, highlightedText;
    QRgb toolTipBase, toolTipText;
    QRgb link, linkVisited;
    QRgb disabledText; // every text of a disabled control
    QRgb gauge; // the bar of the main window's progress gauge
};

struct TTheme {
    const char* name;
    const char* style; // the Qt style it is drawn with
    TThemeColours colours;
};

// The program's own themes.
const std::vector<TTheme>& Themes();
// The palette of a theme, every colour group filled.
QPalette ThemePalette(const TThemeColours& colours);

// Every style the program can apply, sorted by name.
QStringList AvailableStyles();
// The palette a style is applied with; nothing for an unknown name.
std::optional<QPalette> StylePalette(const QString& name);

// Makes the named style the style of every window. False, with nothing
// changed, when there is no such style.
bool ApplyStyle(const QString& name);
// Start-up: the stored style, or the default one when the name is empty or
// names no style here. The name of the style applied.
QString ApplyStoredStyle(const std::string& name);
// The name of the style every window shows now.
QString ActiveStyleName();

// The progress gauge's bar takes the green of the active style, now and
// after every change of style.
void FollowGaugeColour(QProgressBar& gauge);
QColor GaugeColour();

// After the style chooser closes: the active style's name goes to the
// settings ("Style"/"Name") and to `styleName`. The reason when the
// settings file could not be written, else empty.
std::string StoreActiveStyle(TIniFile* settings, std::string& styleName);

} // namespace vek
