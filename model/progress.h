#pragma once

#include "model/exception.h"

#include <atomic>
#include <cmath>
#include <string>

namespace vek {

// How a long step says how far it is and hears that the user wants it
// stopped. One object serves a running step through every layer it passes
// (reading, superimposition, spline, unwarping, saving): the front end shows
// what it says (the gauge, the text beside it, the messages) and raises its
// one stop flag (Stop, Esc, an interrupt). A step may call it from any of its
// threads; implementations are thread-safe.
class TProgress {
public:
    virtual ~TProgress() = default;

    // The gauge, 0..100.
    virtual void setPercent(int percent) = 0;
    // What runs and how far it is ("GPA pass 3", "Unwarping 23 of 60").
    virtual void setText(const std::string& text) = 0;
    // A message that does not stop the step (the program's error box; a
    // block on standard error in vekora-cli).
    virtual void message(const std::string& text) = 0;
    // Set once the user has asked the step to stop; worker threads read it
    // between rows and tasks.
    virtual const std::atomic<bool>& stopFlag() const = 0;

    // A value beyond either end of the gauge stops there. Halves round to
    // even, as everywhere in the program.
    void setShare(double percent)
    {
        setPercent(static_cast<int>(std::nearbyint(percent > 100 ? 100 : percent >= 0 ? percent : 0)));
    }
    bool stopRequested() const { return stopFlag().load(std::memory_order_relaxed); }
    // Raises EvekStopped once the user has asked the step to stop: the step
    // ends at this point of return and leaves its results unmade.
    void checkStop() const
    {
        if (stopRequested())
            throw EvekStopped();
    }
};

// A step run on its own, with nothing shown and nothing to stop it: a check
// made within another step, the tests, the benchmarks. Its messages are kept
// for whoever asks.
class TQuietProgress final : public TProgress {
public:
    void setPercent(int /*percent*/) override { }
    void setText(const std::string& /*text*/) override { }
    void message(const std::string& text) override { FLastMessage = text; }
    const std::atomic<bool>& stopFlag() const override { return FStop; }

    const std::string& lastMessage() const { return FLastMessage; }
    // As the user would, from any thread.
    void requestStop() { FStop.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> FStop {false};
    std::string FLastMessage;
};

} // namespace vek
