#include "app/imageprogress.h"

#include "app/userinterface.h"
#include "imaging/unwarp.h"

#include <algorithm>

namespace vek {

TImageProgress::TImageProgress(TUserInterface& ui, unsigned threads, TGauge gauge)
    : FUi(ui), FThreads(threads), FGauge(gauge == TGauge::Shown)
{
    if (FGauge) {
        FUi.SetProgress(0);
        FUi.ShowProgress(true);
    }
    FUi.SetBusyCursor();
}

TImageProgress::~TImageProgress()
{
    if (FGauge)
        FUi.ShowProgress(false);
    FUi.RestoreCursor();
}

void TImageProgress::set(int percent) const
{
    if (FGauge)
        FUi.SetProgress(std::min(100, percent));
}

void TImageProgress::pump() const { FUi.ProcessMessages(); }

TUnwarpControl TImageProgress::control(std::function<void(int rowsDone, int rowsTotal)> progress) const
{
    TUnwarpControl control;
    control.threads = FThreads;
    control.processMessages = [this] { pump(); };
    control.progress = std::move(progress);
    return control;
}

TComputeHooks TImageProgress::fitHooks() const
{
    TComputeHooks hooks;
    hooks.SetBusyCursor = [this] { FUi.SetBusyCursor(); };
    hooks.RestoreCursor = [this] { FUi.RestoreCursor(); };
    hooks.ProcessMessages = [this] { pump(); };
    hooks.ErrorMessage = [this](const std::string& text) { FUi.ErrorMessage(text); };
    return hooks;
}

} // namespace vek
