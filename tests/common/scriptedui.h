#pragma once

#include "app/userinterface.h"

#include <functional>
#include <string>
#include <vector>

// What the core tells the user, kept in order for the tests: every message
// and note, every value of the gauge and every progress text (repeats left
// out). `onProgressText` sees each text as it comes, `onProgress` every value
// and text: a test stops a step at a given point from there, as the Stop
// button would, or tries what the windows may do while a step runs.
template <class Base> struct TScriptedMessagesOf : Base {
    std::vector<std::string> errors;
    std::vector<std::string> informations;
    std::vector<int> progress;
    std::vector<std::string> progressTexts;
    std::function<void(const std::string&)> onProgressText;
    std::function<void()> onProgress;

    void ErrorMessage(const std::string& text) override { errors.push_back(text); }
    void InformationMessage(const std::string& text) override { informations.push_back(text); }
    void SetProgress(int percent) override
    {
        progress.push_back(percent);
        if (onProgress)
            onProgress();
    }
    void SetProgressText(const std::string& text) override
    {
        if (progressTexts.empty() || progressTexts.back() != text)
            progressTexts.push_back(text);
        if (onProgressText)
            onProgressText(text);
        if (onProgress)
            onProgress();
    }
};

using TScriptedMessages = TScriptedMessagesOf<vek::TUserInterface>;
