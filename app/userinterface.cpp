/*
 * A scripted user interface for tests: it records each message, question and dialog request, and
 * answers from prepared lists.
 */
#include "app/userinterface.h"

namespace vek {

void TScriptedUserInterface::ErrorMessage(const std::string& text) { errors.push_back(text); }

bool TScriptedUserInterface::WarningYesNo(const std::string& text)
{
    const std::size_t asked = questions.size();
    questions.push_back(text);
    // The n-th question gets the n-th scripted answer; with two answers, the third question gets
    // defaultAnswer.
    return asked < answers.size() ? answers[asked] : defaultAnswer;
}

std::optional<std::string> TScriptedUserInterface::OpenFileDialog(const TFileDialogRequest& request)
{
    dialogs.push_back(request);
    // Files are handed out first to last; an empty list answers as a cancelled dialog.
    if (files.empty())
        return std::nullopt;
    std::string f = files.front();
    files.erase(files.begin());
    return f;
}

std::optional<std::string> TScriptedUserInterface::SaveFileDialog(const TFileDialogRequest& request)
{
    dialogs.push_back(request);
    if (saveFiles.empty())
        return std::nullopt;
    std::string f = saveFiles.front();
    saveFiles.erase(saveFiles.begin());
    return f;
}

} // namespace vek
