#pragma once

#include <string>

namespace vek {

// What the core's actions tell the user: the messages, and how far a long
// step is. The program's windows show message boxes and the main window's
// progress panel; vekora-cli writes standard error; the tests keep what they
// are told. The core calls it on its own thread only, whatever thread a step
// runs on. The questions an action needs are asked before it runs, by the
// front end that starts it.
class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    // An error, or a note that does not stop the operation (error beep and
    // an OK box).
    virtual void ErrorMessage(const std::string& text) = 0;
    // A note for the user's information (an OK box without the beep).
    virtual void InformationMessage(const std::string& /*text*/) { }
    // A long step starts (the gauge at 0) or has ended.
    virtual void ShowProgress(bool /*visible*/) { }
    // The gauge, 0..100.
    virtual void SetProgress(int /*percent*/) { }
    // Beside the gauge: what runs and how far it is ("Unwarping 23 of 60");
    // empty when the step ends.
    virtual void SetProgressText(const std::string& /*text*/) { }
};

} // namespace vek
