#include "app/viewstate.h"

#include "imaging/pictures.h"
#include "model/specimen.h"

namespace vek {

const std::array<const char*, kActionCount> ActionCaptions = {
    "Data ...",
    "Target config. ...",
    "Estimates ...",
    "GPA",
    "Fit to Target",
    "Unwarp",
    "Average",
    "Estimate images",
    "Data",
    "Consensus",
    "Target",
    "Targets",
    "Unwarped images",
    "Average image",
    "Estimated images",
};

TAction ControlAction(TControl c)
{
    switch (c) {
    case TControl::EstimateImagesBtn:
        return TAction::EstimateImages;
    case TControl::UnwarpConsensusBtn:
    case TControl::UnwarpImagesRefBtn:
        return TAction::UnwarpImages;
    case TControl::AverageImagesConsensusBtn:
    case TControl::AverageImagesRefBtn:
        return TAction::AverageImages;
    case TControl::ProcrustesFitRefBtn:
        return TAction::ProcrustesFitTarget;
    }
    return TAction::OpenData;
}

TViewState::TViewState()
{
    FLabel.fill("<-select data");
    setLabel(TLabel::target_lab, "<- select target");
    setLabel(TLabel::estimates_lab, "<-select multiple targets");
}

void TViewState::setAction(TAction a, bool enabled)
{
    bool& current = FAction[static_cast<std::size_t>(a)];
    if (current == enabled)
        return;
    current = enabled;
    for (int c = 0; c < kControlCount; ++c)
        if (ControlAction(static_cast<TControl>(c)) == a)
            FControl[static_cast<std::size_t>(c)].reset();
}

bool TViewState::controlEnabled(TControl c) const
{
    const auto& own = FControl[static_cast<std::size_t>(c)];
    return own ? *own : actionEnabled(ControlAction(c));
}

void TViewState::setControl(TControl c, bool enabled) { FControl[static_cast<std::size_t>(c)] = enabled; }

void TViewState::followResults(const TWorkspace& ws)
{
    auto set = [this](TCommand c, bool enabled) { FCommand[static_cast<std::size_t>(c)] = enabled; };
    set(TCommand::SaveConsensus, ws.RefConfig != nullptr);
    set(TCommand::SaveAligned, ws.AlignedData != nullptr);
    set(TCommand::SaveAllUnwarped, ws.UnwarpedPictures != nullptr);
    set(TCommand::SaveAverageImage, ws.AverageBitmap != nullptr);
    set(TCommand::PrintAverageImage, ws.AverageBitmap != nullptr);
    set(TCommand::SaveEstimates, ws.EstimatedPictures != nullptr && ws.EstimatedConfigsData != nullptr);
    set(TCommand::SaveEstimatedConfigs, ws.EstimatedConfigsData != nullptr && !ws.EstimatedConfigsData->empty());

    auto has = [](const auto& list) { return list != nullptr && !list->empty(); };
    const bool data = has(ws.Data);
    auto inputs = [this](TAction a, bool present) { FInputs[static_cast<std::size_t>(a)] = present; };
    inputs(TAction::OpenData, true);
    inputs(TAction::OpenTarget, data);
    inputs(TAction::OpenEstimates, data);
    inputs(TAction::GPA, data);
    inputs(TAction::ProcrustesFitTarget, data && ws.RefConfig);
    inputs(TAction::UnwarpImages, data && ws.RefConfig);
    inputs(TAction::AverageImages, has(ws.UnwarpedPictures));
    inputs(TAction::EstimateImages, data && has(ws.EstimatedConfigsData));
    inputs(TAction::PlotData, data);
    inputs(TAction::PlotConsensus, ws.RefConfig != nullptr);
    inputs(TAction::PlotTarget, ws.RefConfig != nullptr);
    inputs(TAction::PlotEstimatedConfigs, has(ws.EstimatedConfigsData));
    inputs(TAction::PlotUnwarpedImages, has(ws.UnwarpedPictures));
    inputs(TAction::PlotAverageImage, ws.AverageBitmap != nullptr);
    inputs(TAction::PlotEstimatedImages, has(ws.EstimatedPictures));
}

} // namespace vek
