#include "dialogs/widgets/placement.h"

#include "fileio/inifile.h"
#include "fileio/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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

bool LoadWindowPlacement(QWidget& window, const TIniFile* settings, const std::string& key)
{
    TWindowPlacement wp {};
    if (!settings || !ReadWindowPlacement(*settings, key, wp))
        return false;
    const QRect r(QPoint(wp[6], wp[7]), QPoint(wp[8] - 1, wp[9] - 1));
    if (r.width() < 100 || r.height() < 60)
        return false;
    // A placement from a screen that is gone would hide the window.
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(r);
    if (!onScreen)
        return false;
    window.setGeometry(r);
    if (wp[1] == 3)
        window.setWindowState(Qt::WindowMaximized);
    return true;
}

void FitToScreen(QWidget& window)
{
    if (window.isMaximized() || window.isFullScreen())
        return;
    const QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen)
        screen = window.screen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    // the frame as the window system draws it; until it is known (the
    // window system tells it once the window is on the screen) room for a
    // title bar and thin borders is kept
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    QMargins m(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
        frame.bottom() - inner.bottom());
    if (m.isNull())
        m = QMargins(4, window.fontMetrics().height() + 12, 4, 4);
    const int w = std::max(window.minimumWidth(), std::min(inner.width(), avail.width() - m.left() - m.right()));
    const int h = std::max(window.minimumHeight(), std::min(inner.height(), avail.height() - m.top() - m.bottom()));
    // the frame's top left corner, moved so that the whole frame lies inside
    const int fw = w + m.left() + m.right();
    const int fh = h + m.top() + m.bottom();
    const int x = std::clamp(inner.left() - m.left(), avail.left(), std::max(avail.left(), avail.right() + 1 - fw));
    const int y = std::clamp(inner.top() - m.top(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - fh));
    // set as the inner rectangle: a move() before the window system has told
    // the frame would place the inner corner there, hiding the title bar
    const QRect fitted(x + m.left(), y + m.top(), w, h);
    if (fitted != inner)
        window.setGeometry(fitted);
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
