/*
 * Forwards report lines to the workspace's report procedure and builds the hooks a computation
 * uses to drive the progress gauge, cursor, message loop and stop test through the user interface.
 * checkStop turns a pending stop request into an EvekStopped exception for code that polls between
 * stages.
 */
#include "app/actioncontext.h"

#include "app/userinterface.h"
#include "app/workspace.h"
#include "model/exception.h"

namespace vek {

void TActionContext::report(const std::string& line) const
{
    // An unset procedure drops the line without error.
    if (ws.ReportProc)
        ws.ReportProc(line);
}

std::function<void(const std::string&)> TActionContext::reportProc() const
{
    // The lambda captures this, so it is valid only while the context lives.
    return [this](const std::string& line) { report(line); };
}

TComputeHooks TActionContext::computeHooks() const
{
    TComputeHooks h;
    // Each hook captures this as well; the hook set must not outlive the context.
    h.ShowGauge = [this](bool visible) { ui.ShowProgress(visible); };
    h.SetProgress = [this](int percent) { ui.SetProgress(percent); };
    h.SetBusyCursor = [this] { ui.SetBusyCursor(); };
    h.RestoreCursor = [this] { ui.RestoreCursor(); };
    h.ProcessMessages = [this] { ui.ProcessMessages(); };
    h.ErrorMessage = [this](const std::string& text) { ui.ErrorMessage(text); };
    h.StopRequested = [this] { return stopRequested(); };
    h.SetProgressText = [this](const std::string& text) { ui.SetProgressText(text); };
    return h;
}

void TActionContext::checkStop() const
{
    if (stopRequested())
        throw EvekStopped();
}

} // namespace vek
