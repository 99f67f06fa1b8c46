#pragma once

#include "app/userinterface.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vek {

// A file dialog as a window asks for it.
struct TFileDialogRequest {
    std::string title;
    // Pairs of caption and patterns, e.g. {"VEK files (*.VEK)", "*.VEK"}.
    std::vector<std::pair<std::string, std::string>> filters;
    std::string initialDir;
    bool mustExist = true;
    // Save dialogs: the extension added to a name typed without one.
    std::string defaultExtension;
};

// What the windows ask of the user, on top of what the core tells: the file
// dialogs, the warnings with two answers, the image file name dialog, and
// the busy cursor of a window's own short work (printing, writing a report
// file). The questions are asked before an action runs, and their answers
// are its inputs. The program shows real dialogs (TWidgetUserInterface); the
// tests answer from a script of their own.
class TWindowUi : public TUserInterface {
public:
    // A warning with Yes and No; true for Yes.
    virtual bool WarningYesNo(const std::string& text) = 0;
    // A warning with OK and Cancel; true for OK.
    virtual bool WarningOkCancel(const std::string& text) { return WarningYesNo(text); }
    // A chosen file, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> OpenFileDialog(const TFileDialogRequest& request) = 0;
    // A file name to save to (the dialog asks before overwriting), or nothing.
    virtual std::optional<std::string> SaveFileDialog(const TFileDialogRequest& request) = 0;
    // The base name and type of the estimated images ("est.jpg"): the text
    // typed, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> ImageFileNameDialog() { return std::nullopt; }
    // The busy cursor; calls nest.
    virtual void SetBusyCursor() { }
    virtual void RestoreCursor() { }
};

} // namespace vek
