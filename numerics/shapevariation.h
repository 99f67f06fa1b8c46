#pragma once

#include "numerics/matrix.h"

#include <memory>
#include <vector>

namespace vek {

class TSpecimen;
class TdataList;

// Shape variation: the principal components of the aligned specimens in the
// tangent space at the consensus.
//
// A configuration of k landmarks is a vector of 2k numbers (x1, y1, x2, y2,
// ...). With c the consensus centred and scaled to unit length, the tangent
// coordinates of an aligned configuration x (unit centroid size, rotated
// onto c) are t = x - (x.c) c. The superimposition leaves the aligned
// specimens already projected, as c + t, and the workspace places them in
// image pixels once photographs are named; so each specimen is centred and
// divided by its component along c, which gives back c + t whatever its
// position and size, and t follows.
//
// The t are centred over the specimens; the components are the eigenvectors
// of their covariance (divisor n - 1), taken from the singular value
// decomposition of the centred n x 2k matrix: Householder QR first, then the
// program's SVD of the small triangle. That works on the data themselves
// rather than on their covariance, whose rounding would swamp any variance
// below about 1e-16 of the first (it squares the condition), and costs
// O(n k^2) for many specimens, or O(k n^2) when the landmarks outnumber the
// specimens (30 specimens of 500 landmarks decompose a 1000 x 30 matrix, not
// a 1000 x 1000 covariance).
//
// Only components with variance are kept: at most min(n - 1, 2k - 4) (the
// tangent space of plane shapes has 2k - 4 dimensions), and only those whose
// standard deviation exceeds ZeroSdRelative of the first's; a first
// standard deviation below ZeroSdAbsolute (in units of the consensus's
// centroid size) means there is no variation at all.
constexpr double ZeroSdRelative = 1e-7;
constexpr double ZeroSdAbsolute = 1e-10;

struct TShapeVariation {
    int nSpecimens = 0;
    int nLM = 0;
    // The consensus, centred and of unit centroid size, as 2k numbers.
    std::vector<double> Consensus;
    // The mean of the tangent coordinates (close to zero after GPA).
    std::vector<double> Mean;
    // One per component, eigenvalues decreasing; percent and cumulative
    // percent of their sum (the last cumulative is 100).
    std::vector<double> Eigenvalues;
    std::vector<double> Percent;
    std::vector<double> Cumulative;
    // 2k x components: unit eigenvectors in columns, each turned so that its
    // largest element in absolute value (the first of equal ones) is positive.
    std::unique_ptr<Tmatrix> Loadings;
    // n x components: the centred tangent coordinates of each specimen (rows
    // in the order of the data) projected on the eigenvectors.
    std::unique_ptr<Tmatrix> Scores;

    int Components() const { return static_cast<int>(Eigenvalues.size()); }
    // 1-based, as the matrices.
    double Score(int specimen, int component) const { return Scores->Getij(specimen, component); }
    double Loading(int coordinate, int component) const { return Loadings->Getij(coordinate, component); }
    double StdDev(int component) const;
};

// The analysis of the aligned specimens on their consensus, both as the
// superimposition leaves them (any placement; see above). Raises
// EvekException with the message for the user: fewer than two specimens,
// 3-D landmarks, landmark counts that differ, a consensus without size,
// coordinates that are not numbers, a specimen not superimposed on the
// consensus, and specimens that all have the same shape.
TShapeVariation ComputeShapeVariation(const TdataList& aligned, const TSpecimen& consensus);

// The configuration c + s sqrt(lambda_j) v_j at `sds` standard deviations
// along component j (1-based), in the unit frame of the consensus.
std::unique_ptr<TSpecimen> ShapeAlongComponent(const TShapeVariation& pca, int component, double sds);

// The mean shape of a group, c + the mean of its specimens' tangent
// coordinates, in the unit frame; members are 0-based positions in the data.
// Raises EvekException for an empty group.
std::unique_ptr<TSpecimen> GroupMeanShape(const TShapeVariation& pca, const std::vector<int>& members);
// The mean scores of a group, one per component.
std::vector<double> GroupMeanScores(const TShapeVariation& pca, const std::vector<int>& members);

// A shape of the unit frame placed as the consensus is: consensusPlaced is
// the consensus given to ComputeShapeVariation where the workspace holds it
// (in image pixels, centred on the mean centroid at the mean centroid size,
// the frame of the unwarped and average images), and each landmark moves
// from there by its displacement from the unit consensus times the
// consensus's centroid size. So the consensus itself comes back exactly,
// bit for bit, and the image warped to it is the average.
std::unique_ptr<TSpecimen> ShapeInConsensusFrame(
    const TShapeVariation& pca, const TSpecimen& consensusPlaced, const TSpecimen& shape);

} // namespace vek
