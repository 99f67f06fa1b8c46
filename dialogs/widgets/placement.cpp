#include "dialogs/widgets/placement.h"

#include "fileio/inifile.h"
#include "fileio/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vek {

void SaveWindowPlacement(const QWidget& window, TIniFile* settings, const std::string& key)
{
    if (!settings)
        return;
    const QRect r = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    const int state = window.isMaximized() ? 3 : window.isMinimized() ? 2 : 1;
    const TWindowPlacement wp {0, state, -1, -1, -1, -1, r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    WriteWindowPlacement(*settings, key, wp);
}

void LoadWindowPlacement(QWidget& window, const TIniFile* settings, const std::string& key)
{
    TWindowPlacement wp {};
    if (!settings || !ReadWindowPlacement(*settings, key, wp))
        return;
    const QRect r(QPoint(wp[6], wp[7]), QPoint(wp[8] - 1, wp[9] - 1));
    if (r.width() < 100 || r.height() < 60)
        return;
    // A placement from a screen that is gone would hide the window.
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(r);
    if (!onScreen)
        return;
    window.setGeometry(r);
    if (wp[1] == 3)
        window.setWindowState(Qt::WindowMaximized);
}

void PlaceFormFromSettings(QWidget& window, const TIniFile& settings, const std::string& section)
{
    const int left = IniReadInteger(settings, section, "Left", -999);
    const int top = IniReadInteger(settings, section, "Top", -999);
    if (left != -999 && top != -999)
        window.move(left, top);
    const int height = IniReadInteger(settings, section, "Height", -999);
    const int width = IniReadInteger(settings, section, "Width", -999);
    window.resize(width > 0 ? width : window.width(), height > 0 ? height : window.height());
}

} // namespace vek
