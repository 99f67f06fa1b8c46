#pragma once

#include "model/exception.h"

#include <cmath>
#include <functional>
#include <string>

namespace vek {

// What a long computation may ask of the user interface: the progress gauge,
// the busy cursor, a pass through pending window messages and the error box
// for errors that do not stop the computation. Every member may be empty; the
// tests and the command-line front end leave them so. A gauge counts as given
// when ShowGauge or SetProgress is set.
struct TComputeHooks {
    std::function<void(bool visible)> ShowGauge;
    std::function<void(int percent)> SetProgress; // 0..100
    std::function<void()> SetBusyCursor; // calls nest with RestoreCursor
    std::function<void()> RestoreCursor;
    std::function<void()> ProcessMessages;
    std::function<void(const std::string& text)> ErrorMessage;
    // True once the user has asked the running step to stop; the step then
    // raises EvekStopped at its next point of return (a pass, a specimen, a
    // row) and leaves its results unmade.
    std::function<bool()> StopRequested;
    // What runs and how far it is, beside the gauge ("GPA pass 3"); empty
    // when the step ends.
    std::function<void(const std::string& text)> SetProgressText;

    bool hasGauge() const { return ShowGauge || SetProgress; }

    void progressText(const std::string& text) const
    {
        if (SetProgressText)
            SetProgressText(text);
    }

    // Raises EvekStopped when the user has asked the step to stop.
    void checkStop() const
    {
        if (StopRequested && StopRequested())
            throw EvekStopped();
    }

    void showGauge(bool visible) const
    {
        if (ShowGauge)
            ShowGauge(visible);
    }
    // The gauge runs from 0 to 100; a value beyond either end stops there.
    // Halves round to even, as everywhere in the program.
    void setProgress(double percent) const
    {
        if (SetProgress)
            SetProgress(static_cast<int>(std::nearbyint(percent > 100 ? 100 : percent >= 0 ? percent : 0)));
    }
    void busy() const
    {
        if (SetBusyCursor)
            SetBusyCursor();
    }
    void restore() const
    {
        if (RestoreCursor)
            RestoreCursor();
    }
    void processMessages() const
    {
        if (ProcessMessages)
            ProcessMessages();
    }
    void errorMessage(const std::string& text) const
    {
        if (ErrorMessage)
            ErrorMessage(text);
    }
};

// Runs a long computation under the gauge: shows it at 0 with the busy
// cursor, and on every way out hides it, empties the progress text and
// restores the cursor. Running out
// of memory calls discard, then shows the error box once the gauge is gone,
// and gives false; any other error calls discard and is raised again.
// busyWithoutGauge sets the busy cursor also when there is no gauge.
bool RunUnderGauge(const TComputeHooks& hooks, bool busyWithoutGauge, const std::function<void()>& compute,
    const std::function<void()>& discard);

} // namespace vek
