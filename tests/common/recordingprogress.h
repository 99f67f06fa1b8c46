#pragma once

#include "model/progress.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A step's progress as the tests see it: every gauge value, text and message
// in order, and a stop the test raises (at once, or from `onText` when a
// given text comes).
struct TRecordingProgress final : vek::TProgress {
    std::vector<int> percents;
    std::vector<std::string> texts;
    std::vector<std::string> messages;
    std::function<void(const std::string&)> onText;
    std::atomic<bool> stop {false};

    void setPercent(int percent) override
    {
        const std::lock_guard lock(FMutex);
        percents.push_back(percent);
    }
    void setText(const std::string& text) override
    {
        {
            const std::lock_guard lock(FMutex);
            texts.push_back(text);
        }
        if (onText)
            onText(text);
    }
    void message(const std::string& text) override
    {
        const std::lock_guard lock(FMutex);
        messages.push_back(text);
    }
    const std::atomic<bool>& stopFlag() const override { return stop; }

private:
    std::mutex FMutex;
};

// A progress for a computation the test runs on its own: shows nothing,
// never stops.
inline vek::TProgress& Quietly()
{
    static vek::TQuietProgress quiet;
    return quiet;
}
