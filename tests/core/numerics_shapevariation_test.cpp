// Shape variation: the principal components of generated studies against a
// straightforward computation in Eigen (each specimen fitted to the consensus
// afresh, projected, the covariance decomposed), a planted axis of
// variation, the sign convention, the placement of shapes in the consensus
// frame, and the studies that have no variation to analyse.

#include "common/errortext.h"
#include "common/studygen.h"
#include "numerics_testutil.h"

#include "model/specimen.h"
#include "model/progress.h"
#include "numerics/procrustes.h"
#include "numerics/shapevariation.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>
#include <string>

using namespace vek;
using namespace vektest;

namespace {

// A study after "GPA", as the workspace holds it: the consensus and the
// aligned specimens, placed in image pixels the way the consensus workflow
// places them (the aligned ones with the image adjustments).
struct TStudy {
    std::vector<Points> shapes; // as digitised
    std::unique_ptr<TSpecimen> consensus; // unit frame
    std::unique_ptr<TdataList> aligned; // unit frame, projected by GPA
    std::unique_ptr<TSpecimen> consensusPx;
    std::unique_ptr<TdataList> alignedPx;
};

std::unique_ptr<TSpecimen> PlacedCopy(const TSpecimen& s, double cx, double cy, double size)
{
    auto p = TSpecimen::fromPoints(std::vector<Tcoords>(s.xy()->raw(), s.xy()->raw() + s.nLM()));
    p->Centroids();
    p->setOrigCentroid({cx, cy, 0});
    p->setOrigCsize(size);
    p->RestoreOrigScale();
    return p;
}

TStudy Superimpose(std::vector<Points> shapes)
{
    TStudy study;
    study.shapes = std::move(shapes);
    TdataList data = DataSet(study.shapes);
    TBounds bounds;
    TQuietProgress quiet;
    EXPECT_TRUE(ComputeGPA(AddProc(), quiet, study.consensus, data, study.aligned, bounds));
    study.consensusPx = PlacedCopy(*study.consensus, 412.5, 300.25, 650);
    study.alignedPx = std::make_unique<TdataList>();
    for (const auto& a : *study.aligned)
        study.alignedPx->Add(PlacedCopy(*a, 412.5 + 7, 300.25 - 3, 650 * 1.1));
    return study;
}

// n specimens of k landmarks about an irregular mean, with noise on every
// coordinate, landmark `moved` (1-based) shifted along `dir` by amounts
// spread evenly over [-amount, amount] (returned in `planted`), each then
// placed anywhere at any size and rotation.
std::vector<Points> PlantedStudy(int n, int k, int moved, Tcoords dir, double amount, double noise, unsigned seed,
    std::vector<double>* planted = nullptr, Points* meanOut = nullptr)
{
    std::mt19937 rng(seed);
    const Points mean = MakeMean(MeanShape::Irregular, k, rng);
    std::vector<Points> shapes;
    for (int i = 0; i < n; ++i) {
        const double a = amount * (2.0 * i / (n - 1) - 1);
        Points p = Vary(mean, noise, rng);
        p[static_cast<size_t>(moved - 1)][0] += a * dir[0];
        p[static_cast<size_t>(moved - 1)][1] += a * dir[1];
        shapes.push_back(PlaceAnywhere(p, rng));
        if (planted)
            planted->push_back(a);
    }
    if (meanOut)
        *meanOut = mean;
    return shapes;
}

using CVec = Eigen::VectorXcd;

// Centred, unit centroid size, as complex numbers.
CVec UnitShape(const std::vector<Tcoords>& p)
{
    CVec z(static_cast<Eigen::Index>(p.size()));
    for (size_t i = 0; i < p.size(); ++i)
        z(static_cast<Eigen::Index>(i)) = {p[i][0], p[i][1]};
    z.array() -= z.mean();
    return z / z.norm();
}

CVec UnitShape(const TSpecimen& s) { return UnitShape(std::vector<Tcoords>(s.xy()->raw(), s.xy()->raw() + s.nLM())); }

// The straightforward computation: each digitised shape fitted to the unit
// consensus c by rotation (unit size), t = x - (x.c) c, centred; the
// eigenvectors of the covariance (n - 1), or for more coordinates than
// specimens the SVD of the centred matrix; the same sign convention.
struct TReference {
    Eigen::VectorXd values;
    Eigen::MatrixXd vectors; // columns
    Eigen::MatrixXd scores;
};

TReference ReferencePca(const std::vector<Points>& shapes, const TSpecimen& consensus)
{
    const CVec c = UnitShape(consensus);
    const Eigen::Index k = c.size(), n = static_cast<Eigen::Index>(shapes.size());
    Eigen::MatrixXd T(n, 2 * k);
    for (Eigen::Index i = 0; i < n; ++i) {
        const CVec z = UnitShape(shapes[static_cast<size_t>(i)]);
        const std::complex<double> r = z.dot(c); // sum of conj(z) c
        const CVec x = z * (r / std::abs(r));
        const double xc = (x.conjugate().cwiseProduct(c)).sum().real();
        const CVec t = x - xc * c;
        for (Eigen::Index j = 0; j < k; ++j) {
            T(i, 2 * j) = t(j).real();
            T(i, 2 * j + 1) = t(j).imag();
        }
    }
    T.rowwise() -= T.colwise().mean();
    TReference ref;
    if (n >= 2 * k) {
        const Eigen::MatrixXd cov = T.transpose() * T / double(n - 1);
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(cov);
        ref.values = eig.eigenvalues().reverse();
        ref.vectors = eig.eigenvectors().rowwise().reverse();
    } else {
        Eigen::BDCSVD<Eigen::MatrixXd> svd(T, Eigen::ComputeThinV);
        ref.values = svd.singularValues().array().square() / double(n - 1);
        ref.vectors = svd.matrixV();
    }
    for (Eigen::Index j = 0; j < ref.vectors.cols(); ++j) {
        Eigen::Index at = 0;
        ref.vectors.col(j).cwiseAbs().maxCoeff(&at);
        if (ref.vectors(at, j) < 0)
            ref.vectors.col(j) *= -1;
    }
    ref.scores = T * ref.vectors;
    return ref;
}

// Agreement with the reference within tol of the first eigenvalue (the
// values), of 1 (the unit loadings) and of the first standard deviation
// (the scores).
void ExpectAgrees(const TShapeVariation& pca, const TReference& ref, double tol)
{
    const double sd1 = std::sqrt(ref.values(0));
    for (int j = 1; j <= pca.Components(); ++j) {
        SCOPED_TRACE("component " + std::to_string(j));
        EXPECT_NEAR(pca.Eigenvalues[size_t(j - 1)], ref.values(j - 1), tol * ref.values(0));
        double worstLoading = 0, worstScore = 0;
        for (int i = 1; i <= 2 * pca.nLM; ++i)
            worstLoading = std::max(worstLoading, std::fabs(pca.Loading(i, j) - ref.vectors(i - 1, j - 1)));
        for (int i = 1; i <= pca.nSpecimens; ++i)
            worstScore = std::max(worstScore, std::fabs(pca.Score(i, j) - ref.scores(i - 1, j - 1)));
        EXPECT_LE(worstLoading, tol) << "largest difference of a loading";
        EXPECT_LE(worstScore, tol * sd1) << "largest difference of a score";
    }
}

void ExpectSameAnalysis(const TShapeVariation& a, const TShapeVariation& b, double tol)
{
    ASSERT_EQ(a.Components(), b.Components());
    for (int j = 1; j <= a.Components(); ++j) {
        EXPECT_NEAR(a.Eigenvalues[size_t(j - 1)], b.Eigenvalues[size_t(j - 1)], tol * a.Eigenvalues[0]);
        for (int i = 1; i <= 2 * a.nLM; ++i)
            EXPECT_NEAR(a.Loading(i, j), b.Loading(i, j), tol) << "loading " << i << " of " << j;
    }
}

} // namespace

// One landmark moved along a line by a known amount: the first component is
// that landmark moving along that line, its scores follow the amounts, and
// the whole analysis agrees with the straightforward computation.
TEST(ShapeVariation, FindsThePlantedAxisAndAgreesWithTheReference)
{
    const int n = 60, k = 12, moved = 5;
    const Tcoords dir {0.6, 0.8};
    std::vector<double> planted;
    Points mean;
    const TStudy study = Superimpose(PlantedStudy(n, k, moved, dir, 0.15, 0.004, 7, &planted, &mean));
    const TShapeVariation pca = ComputeShapeVariation(*study.alignedPx, *study.consensusPx);

    ASSERT_EQ(pca.Components(), std::min(n - 1, 2 * k - 4));
    // GPA stops within 1e-7 of its fixed point; the reference fits every
    // specimen to the final consensus.
    ExpectAgrees(pca, ReferencePca(study.shapes, *study.consensus), 1e-6);

    EXPECT_GT(pca.Percent[0], 90.0);
    double total = 0;
    for (size_t j = 0; j < pca.Percent.size(); ++j) {
        total += pca.Percent[j];
        EXPECT_NEAR(pca.Cumulative[j], total, 1e-9);
        if (j > 0) {
            EXPECT_LE(pca.Eigenvalues[j], pca.Eigenvalues[j - 1]);
        }
    }
    EXPECT_DOUBLE_EQ(pca.Cumulative.back(), 100.0);

    // Landmark `moved` carries the component, along the planted direction
    // turned into the consensus's orientation.
    int largest = 0;
    double largestNorm = 0;
    for (int i = 1; i <= k; ++i) {
        const double norm = std::hypot(pca.Loading(2 * i - 1, 1), pca.Loading(2 * i, 1));
        if (norm > largestNorm) {
            largestNorm = norm;
            largest = i;
        }
    }
    EXPECT_EQ(largest, moved);
    EXPECT_GT(largestNorm, 0.9);
    const std::complex<double> turn = UnitShape(mean).dot(UnitShape(*study.consensus));
    const std::complex<double> along = std::complex<double>(dir[0], dir[1]) * (turn / std::abs(turn));
    const double cosine
        = (pca.Loading(2 * moved - 1, 1) * along.real() + pca.Loading(2 * moved, 1) * along.imag()) / largestNorm;
    EXPECT_GT(std::fabs(cosine), 0.999);

    // The scores follow the planted amounts.
    std::vector<double> scores;
    for (int i = 1; i <= n; ++i)
        scores.push_back(pca.Score(i, 1));
    const double ms = std::accumulate(scores.begin(), scores.end(), 0.0) / n;
    const double ma = std::accumulate(planted.begin(), planted.end(), 0.0) / n;
    double sab = 0, saa = 0, sbb = 0;
    for (int i = 0; i < n; ++i) {
        sab += (scores[size_t(i)] - ms) * (planted[size_t(i)] - ma);
        saa += (scores[size_t(i)] - ms) * (scores[size_t(i)] - ms);
        sbb += (planted[size_t(i)] - ma) * (planted[size_t(i)] - ma);
    }
    EXPECT_GT(std::fabs(sab / std::sqrt(saa * sbb)), 0.995);
}

// The aligned specimens as GPA leaves them in the unit frame or placed in
// image pixels (with the image adjustments) give one analysis.
TEST(ShapeVariation, DoesNotDependOnWhereTheSpecimensArePlaced)
{
    const TStudy study = Superimpose(PlantedStudy(25, 8, 3, {1, 0}, 0.1, 0.01, 11));
    const TShapeVariation unit = ComputeShapeVariation(*study.aligned, *study.consensus);
    const TShapeVariation placed = ComputeShapeVariation(*study.alignedPx, *study.consensusPx);
    ExpectSameAnalysis(unit, placed, 1e-10);
    for (int i = 1; i <= 25; ++i)
        EXPECT_NEAR(unit.Score(i, 1), placed.Score(i, 1), 1e-10);
}

// More coordinates than specimens (30 specimens of 500 landmarks) go through
// the transposed decomposition; the answer is the same.
TEST(ShapeVariation, ManyLandmarksFewSpecimensAgreeWithTheReference)
{
    const TStudy study = Superimpose(PlantedStudy(30, 500, 77, {0, 1}, 0.05, 0.01, 5));
    const TShapeVariation pca = ComputeShapeVariation(*study.alignedPx, *study.consensusPx);
    ASSERT_EQ(pca.Components(), 29);
    ExpectAgrees(pca, ReferencePca(study.shapes, *study.consensus), 1e-6);
}

// The sign of every component is fixed by its largest loading, so the order
// of the specimens (which changes the decomposition's path) changes nothing
// but the order of the scores. The first specimen stays first: GPA starts
// from it, and the consensus keeps its orientation.
TEST(ShapeVariation, SignsFollowTheLargestLoadingWhateverTheOrder)
{
    std::vector<Points> shapes = PlantedStudy(40, 10, 2, {0.8, -0.6}, 0.1, 0.02, 3);
    const TStudy forward = Superimpose(shapes);
    std::reverse(shapes.begin() + 1, shapes.end());
    const TStudy backward = Superimpose(shapes);
    const TShapeVariation a = ComputeShapeVariation(*forward.alignedPx, *forward.consensusPx);
    const TShapeVariation b = ComputeShapeVariation(*backward.alignedPx, *backward.consensusPx);
    for (int j = 1; j <= a.Components(); ++j) {
        int at = 1;
        for (int i = 2; i <= 2 * a.nLM; ++i)
            if (std::fabs(a.Loading(i, j)) > std::fabs(a.Loading(at, j)))
                at = i;
        EXPECT_GT(a.Loading(at, j), 0) << "component " << j;
    }
    ExpectSameAnalysis(a, b, 1e-6);
    for (int j = 1; j <= a.Components(); ++j) {
        EXPECT_NEAR(a.Score(1, j), b.Score(1, j), 1e-6 * a.StdDev(1));
        for (int i = 2; i <= 40; ++i)
            EXPECT_NEAR(a.Score(i, j), b.Score(42 - i, j), 1e-6 * a.StdDev(1)) << "specimen " << i << ", PC" << j;
    }
}

// Two specimens: one component, all of the variance, scores of +-d/2.
TEST(ShapeVariation, TwoSpecimensGiveOneComponent)
{
    const TStudy study = Superimpose(PlantedStudy(2, 6, 1, {1, 0}, 0.1, 0.0, 9));
    const TShapeVariation pca = ComputeShapeVariation(*study.alignedPx, *study.consensusPx);
    ASSERT_EQ(pca.Components(), 1);
    EXPECT_DOUBLE_EQ(pca.Percent[0], 100.0);
    EXPECT_NEAR(pca.Score(1, 1), -pca.Score(2, 1), 1e-15);
    EXPECT_NEAR(pca.Eigenvalues[0], 2 * pca.Score(1, 1) * pca.Score(1, 1), 1e-15);
    ExpectAgrees(pca, ReferencePca(study.shapes, *study.consensus), 1e-6);
}

// What cannot be analysed is refused with the program's message.
TEST(ShapeVariation, RefusesWhatHasNoVariationToAnalyse)
{
    const std::vector<Points> study = PlantedStudy(5, 7, 1, {1, 0}, 0.1, 0.02, 1);
    std::mt19937 rng(4);
    std::vector<Points> same;
    for (int i = 0; i < 6; ++i)
        same.push_back(PlaceAnywhere(study[0], rng)); // one shape in six placements

    const std::string none = "All specimens have the same shape: there is no variation to analyse.";
    struct Case {
        const char* name;
        std::vector<Points> shapes;
        std::string message;
    } cases[] = {
        {"identical shapes", same, none},
        {"one specimen", {study[0]}, "Shape variation needs two specimens at least."},
        {"two landmarks", {{{0, 0}, {1, 0}}, {{0, 0}, {0, 2}}, {{1, 1}, {3, 4}}}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TStudy s = Superimpose(c.shapes);
        EXPECT_EQ(ErrorText([&] { ComputeShapeVariation(*s.alignedPx, *s.consensusPx); }), c.message);
    }

    // 3-D landmarks.
    TdataList data3;
    for (int i = 0; i < 3; ++i)
        data3.Add(TSpecimen::fromPoints3({{0, 0, 0}, {1, 0, double(i)}, {0, 1, 0}, {1, 1, 1}}));
    const auto consensus3 = TSpecimen::fromPoints3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}});
    EXPECT_EQ(ErrorText([&] { ComputeShapeVariation(data3, *consensus3); }),
        "The data have 3-D landmarks; shape variation works on 2-D landmarks only.");

    // A consensus of another landmark count.
    const TStudy s = Superimpose(study);
    const auto four = TSpecimen::fromPoints({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    EXPECT_EQ(ErrorText([&] { ComputeShapeVariation(*s.alignedPx, *four); }),
        "Specimen 1 has 7 landmarks; the consensus has 4.");
}

// The shapes along a component and the group means, in the unit frame and
// in the consensus's pixels; at 0 standard deviations the placed consensus
// comes back bit for bit.
TEST(ShapeVariation, ShapesAlongComponentsAndGroupMeans)
{
    const TStudy study = Superimpose(PlantedStudy(20, 9, 4, {0, 1}, 0.1, 0.01, 21));
    const TShapeVariation pca = ComputeShapeVariation(*study.alignedPx, *study.consensusPx);
    const TSpecimen& px = *study.consensusPx;

    const auto zero = ShapeInConsensusFrame(pca, px, *ShapeAlongComponent(pca, 1, 0.0));
    for (unsigned i = 1; i <= px.nLM(); ++i)
        for (int d = 0; d < 2; ++d)
            EXPECT_SAME_BITS(zero->GetXY(i)[size_t(d)], px.GetXY(i)[size_t(d)]);

    // c + s sqrt(lambda) v, scaled by the consensus's centroid size (650).
    const double s = -2.5;
    const auto unit = ShapeAlongComponent(pca, 2, s);
    const auto placed = ShapeInConsensusFrame(pca, px, *unit);
    for (int i = 1; i <= pca.nLM; ++i)
        for (int d = 0; d < 2; ++d) {
            const double step = s * pca.StdDev(2) * pca.Loading(2 * i - 1 + d, 2);
            EXPECT_NEAR(unit->GetXY(unsigned(i))[size_t(d)], pca.Consensus[size_t(2 * i - 2 + d)] + step, 1e-15);
            EXPECT_NEAR(placed->GetXY(unsigned(i))[size_t(d)], px.GetXY(unsigned(i))[size_t(d)] + 650 * step, 1e-9);
        }

    // The mean of everybody is c plus the mean tangent coordinates (zero
    // scores); a group's mean lies at its mean scores.
    std::vector<int> all(20), firstHalf(10);
    std::iota(all.begin(), all.end(), 0);
    std::iota(firstHalf.begin(), firstHalf.end(), 0);
    for (double m : GroupMeanScores(pca, all))
        EXPECT_NEAR(m, 0, 1e-15);
    const auto everybody = GroupMeanShape(pca, all);
    for (int j = 0; j < 2 * pca.nLM; ++j)
        EXPECT_NEAR(everybody->GetXY(unsigned(j / 2 + 1))[size_t(j % 2)],
            pca.Consensus[size_t(j)] + pca.Mean[size_t(j)], 1e-15);
    const std::vector<double> half = GroupMeanScores(pca, firstHalf);
    EXPECT_GT(std::fabs(half[0]), 0.5 * pca.StdDev(1)); // the planted amounts run from - to +
    EXPECT_EQ(ErrorText([&] { GroupMeanShape(pca, {}); }), "A group without specimens has no mean.");
}
