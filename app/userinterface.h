#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vek {

// A file dialog as the workspace asks for it; the window layer shows a real
// one, the command-line front end and the tests answer it with a path.
struct TFileDialogRequest {
    std::string title;
    // Pairs of caption and patterns, e.g. {"VEK files (*.VEK)", "*.VEK"}.
    std::vector<std::pair<std::string, std::string>> filters;
    std::string initialDir;
    bool mustExist = true;
    // Save dialogs: the extension added to a name typed without one.
    std::string defaultExtension;
};

// Everything the workspace's actions need from the user and the screen.
// The window layer implements it with message boxes and dialogs; the
// command-line front end and the tests answer without a modal box.
class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    // An error that does not stop the operation (error beep and an OK box).
    virtual void ErrorMessage(const std::string& text) = 0;
    // A note for the user's information (an OK box without the beep).
    virtual void InformationMessage(const std::string& /*text*/) { }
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

    // Lets pending window messages run so that windows keep painting.
    virtual void ProcessMessages() { }
    virtual void SetBusyCursor() { }
    virtual void RestoreCursor() { }
    // The main window's gauge: shown with 0..100 while long work runs.
    virtual void ShowProgress(bool /*visible*/) { }
    virtual void SetProgress(int /*percent*/) { }
    // Beside the gauge: what runs and how far it is ("Unwarping 23 of 60");
    // empty when the step ends.
    virtual void SetProgressText(const std::string& /*text*/) { }
};

// Answers from a script: the next file of a queue for each file dialog,
// a fixed answer to every question; the messages, questions and dialogs are
// kept in order.
class TScriptedUserInterface : public TUserInterface {
public:
    void ErrorMessage(const std::string& text) override;
    bool WarningYesNo(const std::string& text) override;
    std::optional<std::string> OpenFileDialog(const TFileDialogRequest& request) override;
    std::optional<std::string> SaveFileDialog(const TFileDialogRequest& request) override;

    std::vector<std::string> files; // answers to the open dialogs, in order
    std::vector<std::string> saveFiles; // answers to the save dialogs, in order
    // The answer to the next image file name dialog; used once.
    std::optional<std::string> imageFileName;
    std::optional<std::string> ImageFileNameDialog() override
    {
        auto answer = imageFileName;
        imageFileName.reset();
        return answer;
    }
    std::vector<bool> answers; // answers to the questions, in order; then `defaultAnswer`
    bool defaultAnswer = true;
    std::vector<std::string> errors; // every error shown
    std::vector<std::string> informations; // every note shown
    void InformationMessage(const std::string& text) override { informations.push_back(text); }
    std::vector<std::string> questions; // every question asked
    std::vector<TFileDialogRequest> dialogs;
    // Every value the gauge was set to, in order.
    std::vector<int> progress;
    void SetProgress(int percent) override { progress.push_back(percent); }
    // Called each time a step lets window messages run (a test stops the
    // step from here, as the Stop button would).
    std::function<void()> onProcessMessages;
    void ProcessMessages() override
    {
        if (onProcessMessages)
            onProcessMessages();
    }
    // Every progress text, in order, repeats left out.
    std::vector<std::string> progressTexts;
    // Called with each progress text (a test stops the step at a given point
    // from here).
    std::function<void(const std::string&)> onProgressText;
    void SetProgressText(const std::string& text) override
    {
        if (progressTexts.empty() || progressTexts.back() != text)
            progressTexts.push_back(text);
        if (onProgressText)
            onProgressText(text);
    }
};

} // namespace vek
