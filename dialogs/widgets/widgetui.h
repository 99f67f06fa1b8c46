#pragma once

#include "dialogs/widgets/progresspanel.h"
#include "dialogs/widgets/windowui.h"

#include <QPointer>

namespace vek {

// The user interface of the program's windows: message boxes with the error
// beep, the system's file dialogs, the main window's gauge with its text and
// Stop button, and the busy cursor. Every question has "No" as its default
// answer: a key pressed by habit loses nothing.
class TWidgetUserInterface : public TWindowUi {
public:
    void ErrorMessage(const std::string& text) override;
    void InformationMessage(const std::string& text) override;
    bool WarningYesNo(const std::string& text) override;
    bool WarningOkCancel(const std::string& text) override;
    std::optional<std::string> ImageFileNameDialog() override;
    std::optional<std::string> OpenFileDialog(const TFileDialogRequest& request) override;
    std::optional<std::string> SaveFileDialog(const TFileDialogRequest& request) override;
    void SetBusyCursor() override;
    void RestoreCursor() override;
    void ShowProgress(bool visible) override;
    void SetProgress(int percent) override;
    void SetProgressText(const std::string& text) override;

    void setProgressPanel(TProgressPanel* panel) { FPanel = panel; }

private:
    QPointer<TProgressPanel> FPanel;
    QString FImageFileName; // what the image file name dialog held last
};

// Text of the core (bytes of the files, usually UTF-8) for the screen; bytes
// that are not UTF-8 are taken as Latin-1.
QString ToQString(const std::string& s);
std::string FromQString(const QString& s);
// Qt's filter text for a request's filters, with both letter cases of each
// pattern, since file names on this system are case-sensitive.
QString DialogFilter(const TFileDialogRequest& request);

} // namespace vek
