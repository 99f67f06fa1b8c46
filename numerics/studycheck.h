#pragma once

#include <iosfwd>
#include <limits>
#include <string>
#include <vector>

namespace vek {

class TSpecimen;
class TdataList;

// The study check: a table of the specimens with what may spoil the
// superimposition or the average image, each flag with its reason in words.
// The shape checks are here; the photograph checks (imaging/photocheck.h)
// add their flags and the photograph sizes to the same table.
//
// Distances. Every configuration is centred and scaled to unit centroid size
// and written as complex numbers z(i) = x(i) + i y(i). The distance of a
// specimen z to the consensus y is the full Procrustes distance
//     D = min over scale and rotation b of || y - b z || = sqrt(1 - |<z, y>|^2),
// the square root of the residual sum of squares left by the least-squares
// similarity fit of the program's superimposition (sin of the Procrustes
// angle: below 0.2 it differs from the partial Procrustes distance, the
// residual of the fit without scaling, by less than half a per cent). It
// lies between 0 and 1.
//
// Outliers: D beyond the median of the distances plus three scaled median
// absolute deviations (1.4826 x MAD, the standard deviation for normal data).
//
// A fault flag ("reflected", "swapped landmarks") needs the specimen to be an
// outlier and to fit at most half as far (FaultRatio) once the fault is
// undone: mirrored, or landmarks exchanged. The ratio alone would flag
// ordinary specimens of a nearly flat consensus (landmarks along a bone),
// whose mirror images fit about as well, and of studies whose landmarks lie
// close enough for their noise to cross; a fixed distance in place of the
// outlier limit would fall within the spread of variable studies. The
// median and the MAD stay put while fewer than a quarter or so of the
// specimens are faulty.

// Kinds of flag, in the order a row lists them.
enum class TCheckFlagKind {
    NoShape, // the landmarks all lie at one position (or are not numbers)
    PhotoMissing, // no file, or no photograph named while others are
    PhotoUnreadable,
    PhotoSize, // another size than most photographs of the study
    LandmarkOutside, // a landmark outside its photograph
    ExifOrientation, // an EXIF orientation other than normal
    Reflected,
    SwappedLandmarks,
};

// The flag's short name, the same in the table and in check.csv:
// "no shape", "photograph missing", "photograph unreadable",
// "photograph size", "landmark outside", "EXIF orientation", "reflected",
// "swapped landmarks".
const char* CheckFlagName(TCheckFlagKind kind);

struct TCheckFlag {
    TCheckFlagKind Kind;
    std::string Reason; // e.g. "landmarks 3 and 4 swapped? distance 0.210 falls to 0.030 when they are exchanged"
};

// One specimen of the table.
struct TCheckRow {
    int Number = 0; // 1-based position in the data set
    std::string ID;
    std::string Photograph; // the image name as the data file gives it
    int PhotoWidth = 0; // pixels; 0 when not measured
    int PhotoHeight = 0;
    double Csize = 0; // centroid size of the coordinates as given
    double Distance = std::numeric_limits<double>::quiet_NaN(); // to the consensus; NaN for no shape
    bool Outlier = false;
    std::vector<TCheckFlag> Flags;

    bool hasFlag(TCheckFlagKind kind) const;
};

struct TStudyCheck {
    std::vector<TCheckRow> Rows; // one per specimen, in data-set order
    // The spread of the distances; NaN when no specimen has a shape.
    double MedianDistance = std::numeric_limits<double>::quiet_NaN();
    double ScaledMAD = std::numeric_limits<double>::quiet_NaN();
    double OutlierLimit = std::numeric_limits<double>::quiet_NaN();

    // Specimens with at least one flag (an outlier mark alone is no flag).
    int FlaggedCount() const;
    // Adds a flag to row `index` (0-based), keeping the flags in kind order.
    void AddFlag(int index, TCheckFlagKind kind, std::string reason);
};

constexpr double OutlierMADs = 3.0;
constexpr double MADScale = 1.4826;
constexpr double FaultRatio = 0.5;
// Landmark exchanges tried one after the other on a specimen; each must
// lower its distance by SwapStepRatio at least.
constexpr int MaxSwapPairs = 3;
constexpr double SwapStepRatio = 0.75;

// The shape checks of a 2-D data set: one row per specimen with its number,
// ID, image name, centroid size, distance to the consensus, outlier mark and
// the flags "no shape", "reflected" and "swapped landmarks". The consensus
// may be given in any position, size and orientation (the workspace's
// consensus in image pixels, for instance); without one the specimens are
// superimposed on a working copy by the program's own GPA, silently. The
// data set is not changed; the centroid sizes are those of its coordinates,
// so pass it in data-file units. Raises EvekException for 3-D data, for
// specimens of different landmark counts and for a consensus of another
// landmark count or without size. The reasons write their numbers with
// `decimal`.
TStudyCheck CheckShapes(const TdataList& data, const TSpecimen* consensus, char decimal);

// check.csv: a header row, then one row per specimen: Number, ID,
// Photograph, Width, Height, Centroid size, Procrustes distance, Outlier
// ("yes" or "no"), Flags and Reasons (each joined by "; "). Numbers with a
// "." decimal whatever the program's decimal character; unknown values
// empty; fields quoted as RFC 4180 has it, lines ending in CR LF.
void WriteStudyCheckCsv(std::ostream& out, const TStudyCheck& check);

} // namespace vek
