#pragma once

#include "app/part.h"

#include <bitset>
#include <memory>
#include <string>

namespace vek {

class TdataList;

// A data file read and checked, not yet the workspace's: what a load gives
// its commit.
struct TLoadedData {
    std::unique_ptr<TdataList> Data; // never empty
    int nLM = 0;
    std::string DataFileName;
    std::string DataDir; // with trailing separator
    // The means over the specimens of the file, as the reader gave them.
    double ReadMeanX = 0;
    double ReadMeanY = 0;
    double ReadMeanCsize = 0;
    // The mean size of the photographs (0 without photographs).
    double AveImageWidth = 0;
    double AveImageHeight = 0;
};

// How a load that kept nothing went wrong, as the page labels show it.
enum class TLoadRefusal {
    None,
    // The page's data label asks for a file again.
    ThisPage,
    // Too few landmarks for any page: every data label asks for a file.
    EveryPage,
};

// The data of every mode: the specimens of the data file as read, their
// means and the photographs' mean size, and the landmarks the plots draw.
// Changed by "Data ..." (a load commits here whole, or not at all) and by a
// superimposition, which leaves the specimens normalised when they name no
// photographs.
class TDataSet : public TWorkspacePart {
public:
    TDataSet();
    ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // The specimens; null before a load and after a page change.
    const TdataList* Data() const { return FData.get(); }
    // Specimens are there to work on.
    bool loaded() const;
    // Some specimen names a photograph.
    bool anyImages() const;
    int nLM() const { return FnLM; }
    int nSpec() const { return FnSpec; }
    const std::string& DataFileName() const { return FDataFileName; }
    const std::string& DataDir() const { return FDataDir; }
    double MeanCentroidX() const { return FMeanCentroidX; }
    double MeanCentroidY() const { return FMeanCentroidY; }
    // The mean centroid size of the file times the size factor the image
    // adjustments had at the load.
    double MeanCsize() const { return FMeanCsize; }
    double ReadMeanCsize() const { return FReadMeanCsize; }
    double AveImageWidth() const { return FAveImageWidth; }
    double AveImageHeight() const { return FAveImageHeight; }
    // The landmarks the plots draw: 1..nLM after a load (numbers above 255
    // are not held).
    const std::bitset<256>& SelectedLM() const { return FSelectedLM; }
    // The last load kept nothing.
    TLoadRefusal refusal() const { return FRefusal; }

    // A load that succeeded: its data replace what was there.
    void commitLoad(TLoadedData loaded, double sizeFactor);
    // A load that kept nothing.
    void refuse(TLoadRefusal how);
    // The specimens as a superimposition left them.
    void replaceSpecimens(std::unique_ptr<TdataList> specimens);
    // Frees the data ("Data ..." and a page change).
    void clear();

private:
    // The tests set states that take long runs to reach (results not saved).
    friend struct TCoreTestAccess;

    std::unique_ptr<TdataList> FData;
    int FnLM = 0;
    int FnSpec = 0;
    std::string FDataFileName;
    std::string FDataDir;
    double FMeanCentroidX = 0;
    double FMeanCentroidY = 0;
    double FMeanCsize = 0;
    double FReadMeanCsize = 0;
    double FAveImageWidth = 0;
    double FAveImageHeight = 0;
    std::bitset<256> FSelectedLM;
    TLoadRefusal FRefusal = TLoadRefusal::None;
};

} // namespace vek
