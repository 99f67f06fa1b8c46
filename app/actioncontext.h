#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vek {

class TIniFile;
class TUserInterface;
class TWorkspace;

// What the workflows work with besides their own part of the workspace: the
// whole workspace to read, the report, the user's messages, the settings
// file and the requests to the windows. The report may be written from any
// thread; the rest belongs to the core's thread (planning and committing).
struct TActionContext {
    const TWorkspace& ws;
    TUserInterface& ui;
    // Writes one report line, from any thread: "@H" + text for a heading,
    // " " for a blank line.
    std::function<void(const std::string&)> report;
    // The settings file, open from start-up to shutdown (null before and
    // after).
    std::function<TIniFile*()> settings;
    // Asks the windows to close these plot windows (TWindowFlag values).
    std::function<void(unsigned windows)> closeWindows;
    // The memory free for a run, in bytes (empty: what the system says).
    std::function<std::int64_t()> availableMemory;
    // A superimposition, fit or estimation ran: the image adjustments stay
    // as they are until the next page change.
    std::function<void()> fixAdjustments;
    // The folder the image file dialogs start in from now on.
    std::function<void(const std::string& folder)> setLastDir;
};

} // namespace vek
