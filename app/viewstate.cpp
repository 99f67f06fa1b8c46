/*
 * Builds the whole view state from the workspace and a busy flag. ViewStateOf reads the data set,
 * the reference, the image results and the estimates, and works out which step each page has
 * pending. From those facts it fills the action, input, control, menu, label, hint and command
 * tables of a fresh TViewState; as its friend, it is the only code that writes them. ControlAction
 * links each separately stated button to the action whose inputs it needs. Nothing here changes
 * the workspace.
 */
#include "app/viewstate.h"

#include "app/version.h"
#include "imaging/pictures.h"
#include "model/specimen.h"

#include <filesystem>

namespace vek {

// Indexed by TAction's value, so the order must follow the enum exactly: the main window takes
// each action's text from here by index, and the buttons copy that text.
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

// Used by TViewState::usable(TControl) to check the inputs of the action a button runs. Both
// Unwarp buttons map to UnwarpImages, and both Average buttons map to AverageImages.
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
    // Reached only for a value outside the enumerators; ViewStateOf always marks OpenData's inputs
    // as present.
    return TAction::OpenData;
}

namespace {

// Keeps the last path component only: "/data/study.vek" gives "study.vek". The main window
// compares labels against this same form to decide whether a label gets a path tool tip.
std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The data label of the page of `page`: the file loaded on the page shown;
// else the prompt, which asks for a file again after a load that kept
// nothing and on the Consensus page once it was picked.
std::string dataLabel(const TWorkspace& ws, TMode page)
{
    const TDataSet& data = ws.data();
    const bool shown = ws.Mode() == page;
    if (data.loaded() && shown)
        return fileNameOf(data.DataFileName());
    // EveryPage puts the prompt on all three data labels; ThisPage puts it only on the label of
    // the mode shown.
    if (data.refusal() == TLoadRefusal::EveryPage || (data.refusal() == TLoadRefusal::ThisPage && shown))
        return "<-select file";
    if (page == TMode::Consensus && shown && ws.pageChosen())
        return "<-select file";
    // Loaded data shows its name only on the page of the current mode: with data loaded in
    // Consensus mode, the Target and Targets labels read "<-select data".
    return "<-select data";
}

} // namespace

TViewState ViewStateOf(const TWorkspace& ws, bool busy)
{
    TViewState v;
    // The busy flag is only stored. None of the enabled or inputs tables depend on it;
    // TViewState::usable adds it on top.
    v.FBusy = busy;
    v.modesMenu = ws.ModesMenu();
    v.caption = std::string(kProgName) + " ver. " + kProgVersion;

    const TMode mode = ws.Mode();
    const TDataSet& data = ws.data();
    const TReference& ref = ws.reference();
    const TImageResults& images = ws.images();
    const TEstimates& estimates = ws.estimates();
    const bool loaded = data.loaded();
    const bool photographs = data.anyImages();
    // A null list and an empty one both count as absent.
    auto has = [](const auto* list) { return list != nullptr && !list->empty(); };

    // The facts the steps of the pages follow.
    using TKind = TReference::TKind;
    // A fitted reference is ready without a photographs test here. A consensus needs photographs
    // as well, since unwarping maps them.
    const bool readyToUnwarp = (ref.kind() == TKind::Consensus && photographs) || ref.kind() == TKind::Fitted;
    // Images made for an older configuration generation count as not unwarped, so Unwarp is
    // offered again after the reference changes.
    const bool unwarped = images.complete() && images.madeFor() == ref.configGeneration();
    const bool fitPending = mode == TMode::Target && photographs && ref.targetAsked() && ref.kind() != TKind::Fitted;
    // The pending flags chain the steps of a page: with a consensus and photographs but no images,
    // unwarpPending is true and averagePending false. Once images complete for this generation,
    // unwarpPending turns false and averagePending true until they are averaged.
    const bool unwarpPending = readyToUnwarp && !unwarped;
    const bool averagePending = unwarped && !images.averaged();
    const bool estimatePending = mode == TMode::Targets && photographs && !estimates.complete();

    // Each action gets two facts: enabled (the step is due in the workflow) and inputs (what it
    // works on exists).
    auto action = [&v](TAction a, bool enabled, bool inputs) {
        v.FAction[TViewState::index(a)] = enabled;
        v.FInputs[TViewState::index(a)] = inputs;
    };
    const bool hasRef = ref.RefConfig() != nullptr;
    action(TAction::OpenData, true, true);
    action(TAction::OpenTarget, mode == TMode::Target, loaded);
    action(TAction::OpenEstimates, mode == TMode::Targets && loaded, loaded);
    // GPA is offered on the Consensus page until a consensus exists, so running it once disables
    // it.
    action(TAction::GPA, mode == TMode::Consensus && loaded && ref.kind() != TKind::Consensus, loaded);
    action(TAction::ProcrustesFitTarget, fitPending, loaded && hasRef);
    action(TAction::UnwarpImages, unwarpPending, loaded && hasRef);
    action(TAction::AverageImages, averagePending, has(images.UnwarpedPictures()));
    // Unlike its button, the action also needs targets before it is enabled.
    action(TAction::EstimateImages, estimatePending && estimates.hasTargets(),
        loaded && has(estimates.EstimatedConfigsData()));
    action(TAction::PlotData, loaded, loaded);
    action(TAction::PlotConsensus, ref.kind() == TKind::Consensus, hasRef);
    action(TAction::PlotTarget, mode == TMode::Target && photographs && ref.targetAsked(), hasRef);
    action(TAction::PlotEstimatedConfigs, estimates.hasTargets() && photographs, has(estimates.EstimatedConfigsData()));
    action(TAction::PlotUnwarpedImages, images.complete(), has(images.UnwarpedPictures()));
    action(TAction::PlotAverageImage, images.AverageBitmap() != nullptr, images.AverageBitmap() != nullptr);
    action(TAction::PlotEstimatedImages, estimates.complete(), has(estimates.EstimatedPictures()));

    auto control = [&v](TControl c, bool enabled) { v.FControl[TViewState::index(c)] = enabled; };
    // The button waits for the targets where the action is disabled.
    control(TControl::EstimateImagesBtn, estimatePending);
    control(TControl::UnwarpConsensusBtn, unwarpPending);
    control(TControl::UnwarpImagesRefBtn, unwarpPending);
    control(TControl::AverageImagesConsensusBtn, averagePending);
    control(TControl::AverageImagesRefBtn, averagePending);
    control(TControl::ProcrustesFitRefBtn, fitPending);

    auto menu = [&v](TMenu m, bool enabled) { v.FMenu[TViewState::index(m)] = enabled; };
    // Until a page is picked every "Actions" submenu is open and no "Plot"
    // one is; from then on those of the page shown.
    auto ofPage = [&](TMode page, bool before) { return ws.pageChosen() ? mode == page : before; };
    menu(TMenu::ImageAdjustments, !ws.adjustmentsFixed());
    menu(TMenu::ActionsConsensus, ofPage(TMode::Consensus, true));
    menu(TMenu::ActionsTarget, ofPage(TMode::Target, true));
    menu(TMenu::ActionsTargets, ofPage(TMode::Targets, true));
    menu(TMenu::PlotConsensusMode, ofPage(TMode::Consensus, false));
    menu(TMenu::PlotTargetMode, ofPage(TMode::Target, false));
    menu(TMenu::PlotTargetsMode, ofPage(TMode::Targets, false));

    auto label = [&v](TLabel l, std::string text) { v.FLabel[TViewState::index(l)] = std::move(text); };
    label(TLabel::Data_lab, dataLabel(ws, TMode::Consensus));
    label(TLabel::data_lab_ref, dataLabel(ws, TMode::Target));
    label(TLabel::data_lab_estimates, dataLabel(ws, TMode::Targets));
    const bool targetPage = ws.pageChosen() && mode == TMode::Target;
    label(TLabel::target_lab,
        !ref.TargetFileName().empty() ? fileNameOf(ref.TargetFileName())
            : targetPage              ? "<- select target config."
                                      : "<- select target");
    const bool targetsPage = ws.pageChosen() && mode == TMode::Targets;
    label(TLabel::estimates_lab,
        !estimates.EstimatesFileName().empty() ? fileNameOf(estimates.EstimatesFileName())
            : targetsPage                      ? "<-select targets"
                                               : "<-select multiple targets");

    // Other reference kinds leave the hint empty. The main window then falls back to the caption
    // for the action's tool tip, and to ButtonTip for the buttons.
    if (ref.kind() == TKind::Consensus)
        v.FHint[TViewState::index(TAction::UnwarpImages)] = "Unwarp images to the consensus configuration";

    auto command = [&v](TCommand c, bool enabled) { v.FCommand[TViewState::index(c)] = enabled; };
    command(TCommand::SaveConsensus, hasRef);
    command(TCommand::SaveAligned, ref.AlignedData() != nullptr);
    command(TCommand::SaveAllUnwarped, images.UnwarpedPictures() != nullptr);
    command(TCommand::SaveAverageImage, images.AverageBitmap() != nullptr);
    command(TCommand::PrintAverageImage, images.AverageBitmap() != nullptr);
    // Both pointers must be present; each converts to false when null.
    command(TCommand::SaveEstimates, estimates.EstimatedPictures() && estimates.EstimatedConfigsData());
    command(TCommand::SaveEstimatedConfigs, estimates.hasTargets());
    command(TCommand::CheckStudy, loaded);
    command(TCommand::DeviationImage, images.DeviationBitmap() != nullptr);
    command(TCommand::CoverageImage, images.CoverageBitmap() != nullptr);
    // Always enabled; TViewState::usable still makes it unusable while an action runs.
    command(TCommand::CoveredAverage, true);
    // Shape variation: after GPA on the Consensus page; its saves once the
    // analysis of that consensus is made, the images once its average is.
    const bool pca = CurrentShapeVariation(ws) != nullptr;
    const bool pcaAverage = pca && AverageOfCurrentConsensus(ws);
    // Offered only in Consensus mode with a consensus and its aligned specimens.
    command(TCommand::ShapeVariation,
        mode == TMode::Consensus && ref.kind() == TKind::Consensus && ref.AlignedData() != nullptr);
    command(TCommand::PcaTables, pca);
    command(TCommand::PcaImages, pcaAverage);
    command(TCommand::OpenGroups, pca);
    // Group images also need a groups file loaded into the shape workflow.
    command(TCommand::GroupImages, pcaAverage && ws.shapes().Groups() != nullptr);
    return v;
}

} // namespace vek
