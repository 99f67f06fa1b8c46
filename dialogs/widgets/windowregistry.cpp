/*
 * Holds one guarded pointer per window flag, so a window destroyed elsewhere reads as null; add
 * and close both close replaced windows and schedule their deletion.
 */
#include "dialogs/widgets/windowregistry.h"

namespace vek {

namespace {
void closeAndFree(QWidget* window)
{
    window->close();
    window->deleteLater();
}
} // namespace

void TWindowRegistry::add(TWindowFlag flag, QWidget* window)
{
    QPointer<QWidget>& slot = FWindows[flag];
    // Adding the same window twice leaves it open.
    if (slot && slot != window)
        closeAndFree(slot);
    slot = window;
}

QWidget* TWindowRegistry::window(TWindowFlag flag) const
{
    const auto it = FWindows.find(flag);
    return it == FWindows.end() ? nullptr : it->second.data();
}

void TWindowRegistry::close(unsigned flags)
{
    for (auto& [flag, window] : FWindows)
        if ((flags & flag) != 0 && window) {
            closeAndFree(window);
            window.clear();
        }
}

} // namespace vek
