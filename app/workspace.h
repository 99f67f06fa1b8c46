#pragma once

#include "app/dataset.h"
#include "app/estimates.h"
#include "app/imageresults.h"
#include "app/reference.h"
#include "app/shaperesults.h"
#include "numerics/studycheck.h"
#include "plot/options.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vek {

class TIniFile;

// The three modes, one page of the main window each.
enum class TMode : int { Consensus, Target, Targets };
inline constexpr int kModeCount = 3;
// The mode of a page or "Modes" item number; numbers out of range stop at
// the first or last mode.
TMode ModeOfIndex(int index);

// The image adjustments: a shift in pixels and a magnification.
struct TImageAdjustments {
    int DeltaX = 0;
    int DeltaY = 0;
    double SizeFactor = 1;
};

// What the main window, the compute actions and the plot windows share: the
// parts that the workflows own (the data, the reference, the images, the
// estimates, the shape variation), and what the core itself keeps (the mode, the image
// adjustments, the settings and the option sets). Everyone reads it through
// TVekoraCore::workspace(); only the core and its workflows change it, each
// part through its own calls, and each change shows in the part's
// generation.
class TWorkspace {
public:
    TWorkspace();
    ~TWorkspace();
    TWorkspace(const TWorkspace&) = delete;
    TWorkspace& operator=(const TWorkspace&) = delete;

    const TDataSet& data() const { return FData; }
    const TReference& reference() const { return FReference; }
    const TImageResults& images() const { return FImages; }
    const TEstimates& estimates() const { return FEstimates; }
    const TShapeResults& shapes() const { return FShapes; }

    // The page shown.
    TMode Mode() const { return FMode; }
    // The decimal character of the files, the settings and the report lines
    // this workspace reads and writes: "." or ",".
    char DecimalChar() const { return FDecimalChar; }
    // The checked "Modes" item; picking a page leaves it as it was.
    TMode ModesMenu() const { return FModesMenu; }
    // A page was picked since start-up (the "Actions" and "Plot" submenus of
    // the modes follow the page from then on).
    bool pageChosen() const { return FPageChosen; }
    // A superimposition, fit or estimation ran since the last page change:
    // the image adjustments stay as they are until the next one.
    bool adjustmentsFixed() const { return FAdjustmentsFixed; }

    const TImageAdjustments& adjustments() const { return FAdjustments; }
    int DeltaX() const { return FAdjustments.DeltaX; }
    int DeltaY() const { return FAdjustments.DeltaY; }
    double SizeFactor() const { return FAdjustments.SizeFactor; }
    // "Average covered pixels only": each pixel averaged over the images that
    // cover it. Kept in the settings.
    bool CoveredAverage() const { return FCoveredAverage; }
    // The folder of the image file dialogs.
    const std::string& LastDir() const { return FLastDir; }
    // The memory the unwarped and estimated images may keep, in bytes, from
    // the settings ("Config"/"ImageMemoryMB"); 0 for the default.
    std::int64_t ImageMemory() const { return FImageMemory; }

    // The settings file, open from start-up to shutdown.
    const TIniFile* SettingsFile() const { return FSettingsFile.get(); }
    const std::string& SettingsFileName() const { return FSettingsFileName; }
    const std::string& StyleName() const { return FStyleName; }

    // The last study check ("Check study ..."), and the generation of the
    // data it was made for; null before the first.
    const TStudyCheck* StudyCheck() const { return FStudyCheck ? &*FStudyCheck : nullptr; }
    std::uint64_t studyCheckOf() const { return FStudyCheckOf; }

    // The option set of a plot window (none before start-up and after quit).
    const TOptions* plotOptions(TPlotOptionsKind kind) const;
    const TOptions* SpecimenPlotOptions() const { return plotOptions(TPlotOptionsKind::Specimens); }
    const TOptions* ConsensusPlotOptions() const { return plotOptions(TPlotOptionsKind::Consensus); }
    const TOptions* UnwarpPlotOptions() const { return plotOptions(TPlotOptionsKind::Unwarp); }
    const TOptions* AveragePlotOptions() const { return plotOptions(TPlotOptionsKind::Average); }
    const TOptions* EstimConfigsPlotOptions() const { return plotOptions(TPlotOptionsKind::EstimatedConfigs); }
    const TOptions* EstimImagePlotOptions() const { return plotOptions(TPlotOptionsKind::EstimImage); }

private:
    friend class TVekoraCore;
    friend struct TCoreTestAccess;

    std::unique_ptr<TOptions>& optionSet(TPlotOptionsKind kind);

    TDataSet FData;
    TReference FReference;
    TImageResults FImages;
    TEstimates FEstimates;
    TShapeResults FShapes;

    TMode FMode = TMode::Consensus;
    char FDecimalChar = '.';
    TMode FModesMenu = TMode::Consensus;
    bool FPageChosen = false;
    bool FAdjustmentsFixed = false;
    TImageAdjustments FAdjustments;
    bool FCoveredAverage = false;
    std::string FLastDir;
    std::int64_t FImageMemory = 0;
    std::optional<TStudyCheck> FStudyCheck;
    std::uint64_t FStudyCheckOf = 0;

    std::unique_ptr<TIniFile> FSettingsFile;
    std::string FSettingsFileName;
    std::string FStyleName;
    std::unique_ptr<TOptions> FOptionSets[kPlotOptionsKindCount];
};

} // namespace vek
