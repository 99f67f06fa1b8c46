#pragma once

#include "app/viewstate.h"

#include <QPointer>
#include <QWidget>

#include <map>

namespace vek {

// The open plot windows, one for each TWindowFlag. A window is added when it
// opens; an action asks for some to be closed when what they show is gone,
// and the registry closes and forgets them. A window destroyed elsewhere is
// forgotten by itself.
class TWindowRegistry {
public:
    // Keeps `window` as the open window of `flag`; another one open for the
    // flag is closed.
    void add(TWindowFlag flag, QWidget* window);
    // The open window of `flag`, or null.
    QWidget* window(TWindowFlag flag) const;
    // Closes and forgets the open windows of these flags (TWindowFlag values);
    // each is deleted once control returns to the event loop, so a window may
    // ask for its own closing.
    void close(unsigned flags);

private:
    std::map<TWindowFlag, QPointer<QWidget>> FWindows;
};

} // namespace vek
