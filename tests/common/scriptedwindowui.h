#pragma once

#include "common/scriptedui.h"
#include "dialogs/widgets/windowui.h"

#include <optional>
#include <string>
#include <vector>

// Answers from a script to the windows' questions: the next file of a queue
// for each file dialog, the next answer of `answers` to each question (then
// `defaultAnswer`), `imageFileName` once to the image file name dialog; the
// questions and dialogs are kept in order, with the messages.
struct TScriptedUserInterface : TScriptedMessagesOf<vek::TWindowUi> {
    std::vector<std::string> files; // answers to the open dialogs, in order
    std::vector<std::string> saveFiles; // answers to the save dialogs, in order
    std::optional<std::string> imageFileName;
    std::vector<bool> answers;
    bool defaultAnswer = true;
    std::vector<std::string> questions;
    std::vector<vek::TFileDialogRequest> dialogs;

    bool WarningYesNo(const std::string& text) override
    {
        const std::size_t asked = questions.size();
        questions.push_back(text);
        return asked < answers.size() ? answers[asked] : defaultAnswer;
    }
    std::optional<std::string> OpenFileDialog(const vek::TFileDialogRequest& request) override
    {
        return next(files, request);
    }
    std::optional<std::string> SaveFileDialog(const vek::TFileDialogRequest& request) override
    {
        return next(saveFiles, request);
    }
    std::optional<std::string> ImageFileNameDialog() override
    {
        auto answer = imageFileName;
        imageFileName.reset();
        return answer;
    }

private:
    std::optional<std::string> next(std::vector<std::string>& queue, const vek::TFileDialogRequest& request)
    {
        dialogs.push_back(request);
        if (queue.empty())
            return std::nullopt;
        std::string f = queue.front();
        queue.erase(queue.begin());
        return f;
    }
};
