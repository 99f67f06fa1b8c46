// Thin-plate spline: the factored L matrix, the coefficients and the
// evaluation.

#include "numerics_testutil.h"

#include "common/recordingprogress.h"
#include "model/exception.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/tps.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vek;
using vektest::ErrorText;

namespace {

using Points = std::vector<Tcoords>;

std::unique_ptr<TSpecimen> Specimen(Points p) { return TSpecimen::fromPoints(std::move(p)); }

Points RandomPoints(int n, double range, std::mt19937& rng)
{
    Points p;
    for (int i = 0; i < n; ++i)
        p.push_back({vektest::Uniform(rng, 0, range), vektest::Uniform(rng, 0, range)});
    return p;
}

// The spline from source onto target, from scratch.
struct Spline {
    std::unique_ptr<TSpecimen> source;
    std::unique_ptr<Tmatrix> L;
    std::unique_ptr<TiVect> index;
    std::unique_ptr<Txy> W;

    Spline(const Points& from, const Points& to) : source(Specimen(from))
    {
        ComputeLMatrix(*source, L, index);
        W = std::make_unique<Txy>(static_cast<int>(from.size()) + 3);
        SplineCoefficients(*Specimen(to), *L, *index, *W);
    }
    Tcoords at(const Tcoords& p) const
    {
        Tcoords out {0, 0};
        EvaluateSpline(*source, W.get(), p, out);
        return out;
    }
};

// The evaluation written out on the checked accessors, one output
// coordinate after the other.
Tcoords PlainEvaluate(const TSpecimen& source, const Txy& W, const Tcoords& p)
{
    const int n = static_cast<int>(source.nLM());
    Tcoords out {};
    for (int c = 1; c <= 2; ++c) {
        double s = (W.Getij(n + 1, c) + W.Getij(n + 2, c) * p[0]) + W.Getij(n + 3, c) * p[1];
        for (int j = 1; j <= n; ++j) {
            const Tcoords q = source.GetXY(static_cast<unsigned>(j));
            const double d = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]);
            if (d > 0)
                s = s + (W.Getij(j, c) * d) * std::log(d);
        }
        out[static_cast<size_t>(c - 1)] = s;
    }
    return out;
}

} // namespace

TEST(NumericsTps, AffineTargetsGiveZeroKernelWeights)
{
    std::mt19937 rng(2);
    const Points triangle = {{10, 10}, {50, 15}, {20, 40}};
    const Points triangleImage = {{-3, 7}, {12, 2}, {4, 30}};
    // The affine map through the three pairs of points: [1 x y] * C = target.
    Eigen::Matrix3d P, T;
    for (int i = 0; i < 3; ++i) {
        P.row(i) << 1, triangle[static_cast<size_t>(i)][0], triangle[static_cast<size_t>(i)][1];
        T.row(i) << triangleImage[static_cast<size_t>(i)][0], triangleImage[static_cast<size_t>(i)][1], 0;
    }
    const Eigen::Matrix3d C = P.fullPivLu().solve(T);

    const Points source = RandomPoints(12, 100, rng);
    Points shifted;
    for (const auto& p : source)
        shifted.push_back({2 * p[0] + 5, 2 * p[1] - 3});
    struct Case {
        const char* name;
        Points from, to;
        Tcoords a0, ax, ay;
    } cases[] = {
        {"identity", source, source, {0, 0}, {1, 0}, {0, 1}},
        {"scaled by 2 and shifted by (5, -3)", source, shifted, {5, -3}, {2, 0}, {0, 2}},
        {"three landmarks", triangle, triangleImage, {C(0, 0), C(0, 1)}, {C(1, 0), C(1, 1)}, {C(2, 0), C(2, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Spline f(c.from, c.to);
        const int n = static_cast<int>(c.from.size());
        EXPECT_EQ(f.L->nRows(), static_cast<unsigned>(n + 3));
        for (int j = 1; j <= n; ++j)
            for (int k = 1; k <= 2; ++k)
                EXPECT_NEAR(f.W->Getij(j, k), 0.0, 1e-12) << "w(" << j << ", " << k << ")";
        const Tcoords expected[] = {c.a0, c.ax, c.ay};
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR(f.W->Getij(n + 1 + j, k + 1), expected[j][static_cast<size_t>(k)], 1e-9)
                    << "affine point " << n + 1 + j << ", coordinate " << k + 1;
        // The map everywhere, not only at the landmarks.
        for (int trial = 0; trial < 5; ++trial) {
            const Tcoords p {vektest::Uniform(rng, -50, 150), vektest::Uniform(rng, -50, 150)};
            const Tcoords v = f.at(p);
            EXPECT_NEAR(v[0], c.a0[0] + c.ax[0] * p[0] + c.ay[0] * p[1], 1e-8);
            EXPECT_NEAR(v[1], c.a0[1] + c.ax[1] * p[0] + c.ay[1] * p[1], 1e-8);
        }
    }
}

TEST(NumericsTps, CoefficientsSolveTheSystemAndInterpolate)
{
    std::mt19937 rng(9);
    for (int n : {4, 20, 60}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const Points from = RandomPoints(n, 500, rng);
        const Points to = RandomPoints(n, 800, rng);
        const Spline f(from, to);

        // Independent solution of L W = [target; 0].
        Eigen::MatrixXd L = Eigen::MatrixXd::Zero(n + 3, n + 3);
        Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(n + 3, 2);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const double dx = from[static_cast<size_t>(i)][0] - from[static_cast<size_t>(j)][0];
                const double dy = from[static_cast<size_t>(i)][1] - from[static_cast<size_t>(j)][1];
                const double d = dx * dx + dy * dy;
                L(i, j) = i == j ? 0 : d * std::log(d);
            }
            L(i, n) = L(n, i) = 1;
            L(i, n + 1) = L(n + 1, i) = from[static_cast<size_t>(i)][0];
            L(i, n + 2) = L(n + 2, i) = from[static_cast<size_t>(i)][1];
            rhs(i, 0) = to[static_cast<size_t>(i)][0];
            rhs(i, 1) = to[static_cast<size_t>(i)][1];
        }
        const Eigen::MatrixXd expected = L.fullPivLu().solve(rhs);
        for (int j = 1; j <= n + 3; ++j)
            for (int k = 1; k <= 2; ++k)
                EXPECT_NEAR(f.W->Getij(j, k), expected(j - 1, k - 1), 1e-9 * expected.col(k - 1).cwiseAbs().maxCoeff())
                    << "point " << j << ", coordinate " << k;

        for (int i = 0; i < n; ++i) {
            const Tcoords v = f.at(from[static_cast<size_t>(i)]);
            EXPECT_NEAR(v[0], to[static_cast<size_t>(i)][0], 1e-8) << "landmark " << i + 1;
            EXPECT_NEAR(v[1], to[static_cast<size_t>(i)][1], 1e-8) << "landmark " << i + 1;
        }
    }
}

TEST(NumericsTps, EvaluationMatchesThePlainAlgorithmBitForBit)
{
    std::mt19937 rng(17);
    const Points from = RandomPoints(25, 300, rng);
    const Spline f(from, RandomPoints(25, 300, rng));
    std::vector<Tcoords> points = {from[3], from[24]}; // d = 0 for one landmark
    for (int i = 0; i < 200; ++i)
        points.push_back({vektest::Uniform(rng, -100, 400), vektest::Uniform(rng, -100, 400)});
    for (const auto& p : points) {
        const Tcoords fast = f.at(p);
        const Tcoords plain = PlainEvaluate(*f.source, *f.W, p);
        EXPECT_SAME_BITS(fast[0], plain[0]);
        EXPECT_SAME_BITS(fast[1], plain[1]);
    }

    // Without coefficients nothing is computed.
    Tcoords out {7, 8};
    EvaluateSpline(*f.source, nullptr, {1, 1}, out);
    EXPECT_EQ(out, (Tcoords {7, 8}));
}

TEST(NumericsTps, DegenerateSources)
{
    std::unique_ptr<Tmatrix> L;
    std::unique_ptr<TiVect> index;
    const auto identical = Specimen({{0, 0}, {10, 0}, {5, 9}, {3, 3}, {10, 0}, {1, 7}});
    // "Landmarks 2 and 5": the smaller number first.
    EXPECT_EQ(ErrorText([&] { ComputeLMatrix(*identical, L, index); }), "Landmarks 2 and 5 are identical in position.");

    // Landmarks on a line, or so near one that the map across it would be
    // made by rounding: on an axis, off the axes (a pivot that is tiny but
    // not zero), with coordinates that are not exact in binary, off by a
    // hair, or too few to span a plane.
    const Points line = {{100, 201}, {137, 275}, {174, 349}, {211, 423}, {248, 497}, {285, 571}};
    Points hair = line;
    hair[2] = {174 + 2e-6, 349 - 1e-6}; // 1e-8 of the spread off the line
    Points decimals;
    for (int i = 0; i < 8; ++i)
        decimals.push_back({0.1 * i + 13, 0.3 * i + 7});
    for (const Points& p : {Points {{0, 1}, {0, 4}, {0, 9}, {0, 12}}, line, decimals, hair, Points {{0, 0}, {3, 4}}}) {
        L.reset();
        index.reset();
        EXPECT_EQ(ErrorText([&] { ComputeLMatrix(*Specimen(p), L, index); }),
            "Problem in computing bending energy matrix,\nco-linear landmarks?")
            << p.size() << " landmarks from (" << p[0][0] << ", " << p[0][1] << ")";
    }

    // Thin but real configurations are factored: a landmark 1e-4 of the
    // spread off the line, a strip 1 % as wide as long, the example study's
    // fish.
    Points thin = line;
    thin[2] = {174 + 0.02, 349 - 0.01};
    Points strip;
    for (int i = 0; i < 16; ++i)
        strip.push_back({100.0 + 40 * i, 300.0 + (i % 2 ? 3 : -3)});
    const Points fish = {{165.53, 343.47}, {244.19, 416.23}, {341.43, 448.94}, {468.73, 445.62}, {570.52, 409.10},
        {650.02, 351.65}, {711.16, 384.47}, {688.52, 289.88}, {699.56, 209.98}, {642.35, 251.02}, {558.26, 206.92},
        {443.93, 191.71}, {330.37, 205.73}, {232.53, 261.05}, {264.44, 356.47}, {423.07, 324.17}};
    for (const Points& p : {thin, strip, fish}) {
        L.reset();
        index.reset();
        EXPECT_EQ(ErrorText([&] { ComputeLMatrix(*Specimen(p), L, index); }), "(nothing raised)") << p.size();
    }
    EXPECT_EQ(L->comment(), "L matrix");
    EXPECT_EQ(L->kind(), Tkind::Rectangular);
    EXPECT_EQ(index->n(), 19);

    // A matrix made beforehand is used as it is.
    index.reset();
    auto given = std::make_unique<Tmatrix>("L matrix:", Tkind::sSymmetric, 7, 7);
    const Tmatrix* const made = given.get();
    ComputeLMatrix(*Specimen({{0, 0}, {5, 1}, {2, 6}, {7, 7}}), given, index);
    EXPECT_EQ(given.get(), made);
    EXPECT_EQ(given->comment(), "L matrix:");
}

// A spline of many landmarks says how far its set-up is and hears a stop;
// one of two hundred says nothing.
TEST(NumericsTps, LargeSetUpShowsProgressAndStops)
{
    std::mt19937 rng(5);
    const auto large = Specimen(RandomPoints(400, 1000, rng));
    TRecordingProgress progress;
    std::unique_ptr<Tmatrix> L;
    std::unique_ptr<TiVect> index;
    ComputeLMatrix(*large, L, index, &progress);
    ASSERT_FALSE(progress.texts.empty());
    EXPECT_EQ(progress.texts[0], "Setting up the spline of 400 landmarks: 0 %");
    EXPECT_EQ(index->n(), 403);

    progress.stop = true;
    L.reset();
    index.reset();
    EXPECT_THROW(ComputeLMatrix(*large, L, index, &progress), EvekStopped);

    progress.stop = false;
    progress.texts.clear();
    L.reset();
    index.reset();
    ComputeLMatrix(*Specimen(RandomPoints(200, 1000, rng)), L, index, &progress);
    EXPECT_TRUE(progress.texts.empty());
}
