#pragma once

#include "model/coords.h"
#include "numerics/procrustes.h"
#include "plot/options.h"

#include <bitset>
#include <filesystem>
#include <memory>
#include <string>

class QImage;

namespace vek {

class TdataList;
class TIniFile;
class TPicturesList;
class TSpecimen;

// The bounding box of the reference configuration: XMin, YMax, XMax, YMin.
using TRefBounds = TBounds;

// The three modes, one page of the main window each.
enum class TMode : int { Consensus, Target, Targets };
inline constexpr int kModeCount = 3;
// The mode of a page or "Modes" item number; numbers out of range stop at
// the first or last mode.
TMode ModeOfIndex(int index);

// The state the main window, the compute actions and the plot windows
// share. Owned objects are freed when replaced or cleared. The windows read
// it through TVekoraCore::workspace(); only the core and its workflows
// change it.
struct TWorkspace {
    TWorkspace();
    ~TWorkspace();
    TWorkspace(const TWorkspace&) = delete;
    TWorkspace& operator=(const TWorkspace&) = delete;

    TMode Mode = TMode::Consensus; // the page shown
    // The decimal character of the files, the settings and the report lines
    // this workspace reads and writes: "." or ",".
    char DecimalChar = '.';

    std::unique_ptr<TdataList> Data;
    int nLM = 0;
    int nSpec = 0;
    std::string DataFileName;
    std::string DataDir; // with trailing separator
    std::string LastDir;
    std::string TargetFileName;
    std::string EstimatesFileName;

    std::unique_ptr<TSpecimen> RefConfig;
    std::unique_ptr<TdataList> AlignedData;
    std::unique_ptr<TdataList> EstimatedConfigsData;

    double MeanCentroidX = 0;
    double MeanCentroidY = 0;
    double MeanCsize = 0;
    double AveImageWidth = 0;
    double AveImageHeight = 0;

    int DeltaX = 0;
    int DeltaY = 0;
    double SizeFactor = 1;
    TRefBounds RefBounds;

    std::unique_ptr<TPicturesList> UnwarpedPictures;
    std::unique_ptr<QImage> AverageBitmap;
    // The standard deviation and coverage images of the unwarped images that
    // AverageBitmap averages; null when the run gathered no spread.
    std::unique_ptr<QImage> DeviationBitmap;
    std::unique_ptr<QImage> CoverageBitmap;
    // "Average covered pixels only": each pixel averaged over the images that
    // cover it, and its standard deviation over those. Kept in the settings.
    bool CoveredAverage = false;
    std::unique_ptr<TPicturesList> EstimatedPictures;
    int OutWidth = 0;
    int OutHeight = 0;
    int CurrentImage = 1;

    std::bitset<256> SelectedLM; // landmark numbers 1..255
    int nSelectedLM = 0;

    bool AlignedSaved = true;
    bool UnwarpedSaved = true;
    bool EstimatesSaved = true;
    // The consensus of the last GPA was saved ("Save consensus..."); the
    // target of the Target page comes from a file and needs no saving.
    bool ConsensusSaved = true;
    // The average image was saved ("Save image ..." of that image).
    bool AverageSaved = true;

    std::string ImageBaseName;
    std::string ImageType;

    double ReadMeanX = 0;
    double ReadMeanY = 0;
    double ReadMeanCsize = 0;

    // The report's line sink: one call per line, "@H" + text for a heading,
    // " " for a blank line. Bound to the report window when there is one.
    AddProc ReportProc;

    std::unique_ptr<TIniFile> SettingsFile;
    std::string SettingsFileName;
    std::string StyleName;

    std::unique_ptr<TOptions> SpecimenPlotOptions;
    std::unique_ptr<TOptions> ConsensusPlotOptions;
    std::unique_ptr<TOptions> UnwarpPlotOptions;
    std::unique_ptr<TOptions> AveragePlotOptions;
    std::unique_ptr<TOptions> EstimConfigsPlotOptions;
    std::unique_ptr<TOptions> EstimImagePlotOptions;

    // The option set of a plot window (none before start-up and after quit).
    std::unique_ptr<TOptions>& plotOptions(TPlotOptionsKind kind);
    const TOptions* plotOptions(TPlotOptionsKind kind) const;
};

} // namespace vek
