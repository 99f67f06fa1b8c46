// Procrustes superimposition: generalized Procrustes analysis, the fit to a
// fixed reference and the 2-D and 3-D fitting steps.

#include "numerics_testutil.h"

#include "model/numfmt.h"
#include "model/progress.h"
#include "model/specimen.h"
#include "numerics/procrustes.h"

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <new>
#include <numbers>
#include <vector>

using namespace vek;
using vektest::ErrorText;

namespace {

using Points = std::vector<Tcoords>;
using Points3 = std::vector<Tcoords3>;

// Builds a 2-D specimen, sets its ID (empty by default) and runs Centroids and MinMax before
// returning it. Specimen3 does the same for 3-D points, without an ID.
std::unique_ptr<TSpecimen> Specimen(Points p, const std::string& id = "")
{
    auto s = TSpecimen::fromPoints(std::move(p));
    s->setID(id);
    s->Centroids();
    s->MinMax();
    return s;
}

std::unique_ptr<TSpecimen> Specimen3(Points3 p)
{
    auto s = TSpecimen::fromPoints3(std::move(p));
    s->Centroids();
    s->MinMax();
    return s;
}

// Landmark i of a specimen as an Eigen row, in its own dimension.
Eigen::MatrixXd ToEigen(const TSpecimen& s)
{
    // Row i - 1 holds landmark i, read through the 1-based getXY3. A specimen whose nDims is not 2
    // is read with three columns.
    const unsigned d = s.nDims() == 2 ? 2 : 3;
    Eigen::MatrixXd m(s.nLM(), d);
    for (unsigned i = 1; i <= s.nLM(); ++i)
        for (unsigned j = 1; j <= d; ++j)
            m(i - 1, j - 1) = s.getXY3(i, j);
    return m;
}

std::unique_ptr<TSpecimen> FromEigen(const Eigen::MatrixXd& m)
{
    // Two columns make a 2-D specimen; any other width is read as three coordinates per landmark.
    if (m.cols() == 2) {
        Points p;
        for (Eigen::Index i = 0; i < m.rows(); ++i)
            p.push_back({m(i, 0), m(i, 1)});
        return Specimen(p);
    }
    Points3 p;
    for (Eigen::Index i = 0; i < m.rows(); ++i)
        p.push_back({m(i, 0), m(i, 1), m(i, 2)});
    return Specimen3(p);
}

void ExpectConfigNear(const Eigen::MatrixXd& actual, const Eigen::MatrixXd& expected, double tol)
{
    // The shapes are asserted first, so the element loop never indexes past either matrix. An
    // ASSERT in a void helper returns from the helper only.
    ASSERT_EQ(actual.rows(), expected.rows());
    ASSERT_EQ(actual.cols(), expected.cols());
    for (Eigen::Index i = 0; i < actual.rows(); ++i)
        for (Eigen::Index j = 0; j < actual.cols(); ++j)
            EXPECT_NEAR(actual(i, j), expected(i, j), tol) << "landmark " << i + 1 << ", coordinate " << j + 1;
}

// A random rotation of the plane or of space.
Eigen::MatrixXd RandomRotation(int dims, std::mt19937& rng)
{
    // In 2-D the angle lies between -pi and pi. In 3-D, four random components are normalised to a
    // unit quaternion, whose matrix is a proper rotation with determinant +1.
    if (dims == 2)
        return Eigen::Rotation2Dd(vektest::Uniform(rng, -std::numbers::pi, std::numbers::pi)).toRotationMatrix();
    Eigen::Quaterniond q(vektest::Uniform(rng, -1, 1), vektest::Uniform(rng, -1, 1), vektest::Uniform(rng, -1, 1),
        vektest::Uniform(rng, -1, 1));
    return q.normalized().toRotationMatrix();
}

// Points as rows: p' = scale * p * R^T + t.
Eigen::MatrixXd Similarity(
    const Eigen::MatrixXd& p, const Eigen::MatrixXd& R, double scale, const Eigen::RowVectorXd& t)
{
    // eval produces a concrete matrix instead of an expression that still refers to the arguments.
    return ((scale * p * R.transpose()).rowwise() + t).eval();
}

// Specimens scattered around a mean shape by landmark noise, then placed in
// random positions, orientations and sizes.
TdataList Scattered(const Eigen::MatrixXd& mean, int count, double noise, std::mt19937& rng)
{
    // Each copy gets noise on every coordinate, a translation between -500 and 500 on each axis, a
    // random rotation and a scale between 0.2 and 50. What the copies share is the mean shape, up
    // to noise.
    TdataList data;
    for (int k = 0; k < count; ++k) {
        Eigen::MatrixXd p = mean;
        for (Eigen::Index i = 0; i < p.size(); ++i)
            p(i) += noise * vektest::Uniform(rng, -1, 1);
        Eigen::RowVectorXd t(mean.cols());
        for (Eigen::Index j = 0; j < t.size(); ++j)
            t(j) = vektest::Uniform(rng, -500, 500);
        data.Add(FromEigen(
            Similarity(p, RandomRotation(static_cast<int>(mean.cols()), rng), vektest::Uniform(rng, 0.2, 50), t)));
    }
    return data;
}

// n landmarks of dims coordinates each, with every coordinate between -1 and 1.
Eigen::MatrixXd RandomShape(int n, int dims, std::mt19937& rng)
{
    Eigen::MatrixXd m(n, dims);
    for (Eigen::Index i = 0; i < m.size(); ++i)
        m(i) = vektest::Uniform(rng, -1, 1);
    return m;
}

// What a computation tells the user, in order.
struct Recorder final : TProgress {
    std::vector<std::string> events;
    std::atomic<bool> stop {false};
    void setPercent(int p) override { events.push_back("progress " + std::to_string(p)); }
    void setText(const std::string& /*text*/) override { }
    void message(const std::string& s) override { events.push_back("error: " + s); }
    const std::atomic<bool>& stopFlag() const override { return stop; }
};

// Collects what one ComputeGPA call produces: the report lines, the consensus, the aligned list,
// the bounds and the returned flag. The run without a progress argument uses a TQuietProgress.
struct GpaRun {
    std::vector<std::string> lines;
    std::unique_ptr<TSpecimen> ref;
    std::unique_ptr<TdataList> aligned;
    TBounds bounds;
    bool ok = false;

    void run(TdataList& data, char decimal = '.')
    {
        TQuietProgress quiet;
        run(data, quiet, decimal);
    }
    void run(TdataList& data, TProgress& progress, char decimal = '.')
    {
        ok = ComputeGPA(
            [this](const std::string& s) { lines.push_back(s); }, decimal, progress, ref, data, aligned, bounds);
    }
    std::vector<std::string> passLines() const
    {
        std::vector<std::string> out;
        for (size_t i = 2; i < lines.size() && lines[i] != " "; ++i)
            out.push_back(lines[i]);
        return out;
    }
};

// --- The superimposition written out step by step on the checked accessors:
// the reference for the unchecked inner loops.

void PlainAlignXY(const Txy& X, const TSpecimen& Ref, Txy& Out)
{
    const int n = static_cast<int>(Ref.nLM());
    // R holds the reference's GetXYc values. X is then centred on its mean into C, and S is the
    // sum of squares of C.
    Txy R(n);
    for (int i = 1; i <= n; ++i)
        R.PutXY(i, Ref.GetXYc(static_cast<unsigned>(i)));
    double mx = 0, my = 0;
    for (int i = 1; i <= n; ++i)
        mx = mx + X.Getij(i, 1);
    for (int i = 1; i <= n; ++i)
        my = my + X.Getij(i, 2);
    mx = mx / n;
    my = my / n;
    Txy C(n);
    double S = 0;
    for (int i = 1; i <= n; ++i) {
        C.Putij(i, 1, X.Getij(i, 1) - mx);
        C.Putij(i, 2, X.Getij(i, 2) - my);
        S = S + (C.Getij(i, 1) * C.Getij(i, 1) + C.Getij(i, 2) * C.Getij(i, 2));
    }
    double A = 0, B = 0;
    // A and B are the least-squares coefficients of the map c -> (A cx - B cy, B cx + A cy), a
    // rotation with a scaling, fitting C onto R. Because the columns of C sum to zero, any offset
    // in R drops out. If X is the reference shifted, then A = 1 and B = 0.
    for (int i = 1; i <= n; ++i)
        A = A + (R.Getij(i, 1) * C.Getij(i, 1) + R.Getij(i, 2) * C.Getij(i, 2));
    for (int i = 1; i <= n; ++i)
        B = B + (R.Getij(i, 2) * C.Getij(i, 1) - R.Getij(i, 1) * C.Getij(i, 2));
    A = A / S;
    B = B / S;
    // The fitted points are placed around the reference's centroid. Each sum is grouped exactly as
    // written because the bit-for-bit test compares against this order.
    for (int i = 1; i <= n; ++i) {
        const double x = (Ref.Centroid()[0] + A * C.Getij(i, 1)) - B * C.Getij(i, 2);
        const double y = (Ref.Centroid()[1] + B * C.Getij(i, 1)) + A * C.Getij(i, 2);
        Out.PutXY(i, {x, y});
    }
}

void PlainProject(TdataList& list, const TSpecimen& ref)
{
    // s is the dot product of p and ref over both coordinates, and each coordinate then becomes
    // ref + p - s * ref. With ref of unit norm, the result's dot product with ref is s + 1 - s =
    // 1, up to rounding.
    for (auto& p : list) {
        double s = 0;
        for (unsigned i = 1; i <= ref.nLM(); ++i)
            for (unsigned j = 1; j <= 2; ++j)
                s = s + p->getXY3(i, j) * ref.getXY3(i, j);
        for (unsigned i = 1; i <= ref.nLM(); ++i)
            for (unsigned j = 1; j <= 2; ++j)
                p->putXY3(i, j, (ref.getXY3(i, j) + p->getXY3(i, j)) - s * ref.getXY3(i, j));
    }
}

void PlainGPA(TdataList& data, GpaRun& out)
{
    // The first specimen, normalised, is the starting reference. Pass 1 also normalises every
    // source specimen in place and creates the aligned slots, which later passes reuse.
    const int nSpec = data.Count();
    const unsigned n = data[0].nLM();
    out.ref = std::make_unique<TSpecimen>(n, 2);
    out.ref->Copy(data[0]);
    out.ref->Normalize();
    out.aligned = std::make_unique<TdataList>();
    TSpecimen mean(n, 2);
    int pass = 0;
    double change;
    // Each pass aligns every source onto the current reference, normalises the aligned copy and
    // adds it into mean. The reported change is the normalised mean's difference from the
    // reference.
    do {
        ++pass;
        mean.clear();
        for (int j = 0; j < nSpec; ++j) {
            if (pass == 1) {
                data[j].Normalize();
                out.aligned->Add(std::make_unique<TSpecimen>(n, 2));
            }
            TSpecimen& A = (*out.aligned)[j];
            PlainAlignXY(*data[j].xy(), *out.ref, *A.xy());
            A.Normalize();
            A.Centroids();
            mean.Sum(A);
        }
        mean.Normalize();
        change = mean.Diff(*out.ref);
        out.lines.push_back(FormatInt(pass, 5) + ' ' + FormatFixed(change, 10, 8, '.'));
        out.ref->Copy(mean);
    } while (!(change < 1e-7) && pass <= 15);
    // The aligned copies are projected only once, against the final consensus.
    PlainProject(*out.aligned, *out.ref);
}

const Points Kite = {{0, 0}, {2, 0}, {2, 1}, {0, 3}};

} // namespace

// Three equal specimens match the reference in pass 1, so the change is 0 and one pass line
// appears. The consensus rows come after "---", numbered at width 3 with coordinates to five
// decimals. An empty ID becomes "Aligned k" with the 1-based position, while a given ID stays.
TEST(NumericsProcrustes, IdenticalSpecimensNeedOnePass)
{
    TdataList data;
    for (int k = 0; k < 3; ++k)
        data.Add(Specimen(Kite, k == 1 ? "second" : ""));
    GpaRun gpa;
    gpa.run(data);
    ASSERT_TRUE(gpa.ok);

    auto expected = Specimen(Kite);
    expected->Normalize();
    std::vector<std::string> want = {"@H.....GPA iterations .....", " iter     change", "    1 0.00000000", " ",
        "Consensus configuration:", " ", "---"};
    for (unsigned i = 1; i <= 4; ++i)
        want.push_back(FormatInt(i, 3) + ' ' + FormatFixed(expected->GetXY(i)[0], 10, 5, '.') + ' '
            + FormatFixed(expected->GetXY(i)[1], 10, 5, '.'));
    EXPECT_EQ(gpa.lines, want);
    EXPECT_EQ(gpa.ref->ID(), "Consensus configuration");
    ExpectConfigNear(ToEigen(*gpa.ref), ToEigen(*expected), 1e-15);

    ASSERT_EQ(gpa.aligned->Count(), 3);
    EXPECT_EQ((*gpa.aligned)[0].ID(), "Aligned 1");
    EXPECT_EQ((*gpa.aligned)[1].ID(), "second");
    EXPECT_EQ((*gpa.aligned)[2].ID(), "Aligned 3");

    // The report's numbers take the decimal character given, and only they.
    TdataList again;
    for (int k = 0; k < 3; ++k)
        again.Add(Specimen(Kite));
    GpaRun comma;
    comma.run(again, ',');
    for (std::string& line : want)
        if (line.find('@') == std::string::npos)
            std::replace(line.begin(), line.end(), '.', ',');
    EXPECT_EQ(comma.lines, want);
}

// turned maps (x, y) to (-2y + 40, 2x - 7): a quarter turn, a doubling and a shift. Both specimens
// therefore have one shape, and a single pass lays them onto the consensus.
TEST(NumericsProcrustes, RotatedAndDoubledCopyCoincidesAfterOnePass)
{
    TdataList data;
    data.Add(Specimen(Kite));
    Points turned;
    for (const auto& p : Kite)
        turned.push_back({-2 * p[1] + 40, 2 * p[0] - 7});
    data.Add(Specimen(turned));
    GpaRun gpa;
    gpa.run(data);
    EXPECT_EQ(gpa.passLines().size(), 1u);
    for (int k = 0; k < 2; ++k)
        ExpectConfigNear(ToEigen((*gpa.aligned)[k]), ToEigen(*gpa.ref), 1e-14);
}

// Four unrelated shapes keep the change above 1e-7, so the run ends at the pass limit. passes[15]
// is the sixteenth pass line.
TEST(NumericsProcrustes, SlowDataStopAfterSixteenPasses)
{
    const std::vector<Points> shapes = {
        {{0.68, -0.27}, {0.79, 0.46}, {0.13, 0.29}, {0.32, -0.76}},
        {{0.22, -0.24}, {-0.5, 0.91}, {0.98, -0.22}, {-0.05, -0.61}},
        {{0.99, 0.2}, {-0.57, 0.84}, {0.07, -0.8}, {-0.83, 0.65}},
        {{-0.34, 0.85}, {0.64, 0.38}, {0.52, -0.07}, {-0.66, -0.93}},
    };
    TdataList data;
    for (const auto& s : shapes)
        data.Add(Specimen(s));
    Recorder ui;
    GpaRun gpa;
    gpa.run(data, ui);
    const auto passes = gpa.passLines();
    ASSERT_EQ(passes.size(), 16u);
    EXPECT_EQ(passes[15].substr(0, 6), "   16 ");
    EXPECT_NE(passes[15], "   16 0.00000000"); // the change that remained is shown
    EXPECT_EQ(ui.events.size(), 16u); // the gauge moves once a pass
}

// Specimen 2 carries a comment and an original scale, which its aligned copy must keep.
TEST(NumericsProcrustes, ResultsStandInTheirPlaces)
{
    std::mt19937 rng(21);
    TdataList data = Scattered(RandomShape(7, 2, rng), 12, 0.2, rng);
    data[1].setComment("a comment");
    data[1].setOrigScale(2.5);
    GpaRun gpa;
    gpa.run(data);

    // Every source specimen is normalised in place.
    for (const auto& s : data) {
        EXPECT_NEAR(s->csize(), 1.0, 1e-15);
        EXPECT_EQ(s->Centroid()[0], 0.0);
        EXPECT_EQ(s->Centroid()[1], 0.0);
    }
    EXPECT_EQ((*gpa.aligned)[1].comment(), "a comment");
    EXPECT_EQ((*gpa.aligned)[1].OrigScale(), 2.5);

    // The box is the tightest one around the consensus and every aligned specimen.
    double xmin = gpa.ref->xMin(), xmax = gpa.ref->xMax(), ymin = gpa.ref->yMin(), ymax = gpa.ref->yMax();
    for (const auto& a : *gpa.aligned)
        for (unsigned i = 1; i <= a->nLM(); ++i) {
            xmin = std::min(xmin, a->GetXY(i)[0]);
            xmax = std::max(xmax, a->GetXY(i)[0]);
            ymin = std::min(ymin, a->GetXY(i)[1]);
            ymax = std::max(ymax, a->GetXY(i)[1]);
        }
    EXPECT_EQ(gpa.bounds.XMin, xmin);
    EXPECT_EQ(gpa.bounds.XMax, xmax);
    EXPECT_EQ(gpa.bounds.YMin, ymin);
    EXPECT_EQ(gpa.bounds.YMax, ymax);
}

// Translations of 37k - 100 on every axis and scales of 0.5 + k differ per specimen. The results
// must therefore not depend on position or size, nor on orientation for all but the first
// specimen.
TEST(NumericsProcrustes, InvariantUnderSimilaritiesOfTheInput)
{
    for (int dims : {2, 3}) {
        SCOPED_TRACE(std::to_string(dims) + "-D");
        std::mt19937 rng(100 + dims);
        TdataList data = Scattered(RandomShape(6, dims, rng), 15, 0.15, rng);

        // The same specimens moved, turned and resized, the first one
        // (whose orientation the consensus takes) only moved and resized.
        TdataList moved;
        for (int k = 0; k < data.Count(); ++k) {
            Eigen::RowVectorXd t = Eigen::RowVectorXd::Constant(dims, 37.0 * k - 100);
            const Eigen::MatrixXd R = k == 0 ? Eigen::MatrixXd::Identity(dims, dims) : RandomRotation(dims, rng);
            moved.Add(FromEigen(Similarity(ToEigen(data[k]), R, 0.5 + k, t)));
        }
        GpaRun a, b;
        a.run(data);
        b.run(moved);
        ExpectConfigNear(ToEigen(*b.ref), ToEigen(*a.ref), 1e-10);
        for (int k = 0; k < data.Count(); ++k)
            ExpectConfigNear(ToEigen((*b.aligned)[k]), ToEigen((*a.aligned)[k]), 1e-10);

        // Turning the whole set turns the results with it.
        const Eigen::MatrixXd R = RandomRotation(dims, rng);
        TdataList turned;
        for (int k = 0; k < data.Count(); ++k)
            turned.Add(FromEigen(ToEigen(data[k]) * R.transpose()));
        GpaRun c;
        c.run(turned);
        ExpectConfigNear(ToEigen(*c.ref), ToEigen(*a.ref) * R.transpose(), 1e-10);
        // Specimen 5 (index 4) serves as a sample of the aligned list.
        ExpectConfigNear(ToEigen((*c.aligned)[4]), ToEigen((*a.aligned)[4]) * R.transpose(), 1e-10);
    }
}

// The mean is centred and scaled to unit norm before scattering, so a consensus of norm 1 can
// match it up to a similarity. Fewer than 16 pass lines show the run stopped on the change, not on
// the limit.
TEST(NumericsProcrustes, ConsensusRecoversTheKnownMeanShape)
{
    for (int dims : {2, 3}) {
        SCOPED_TRACE(std::to_string(dims) + "-D");
        std::mt19937 rng(7 + dims);
        Eigen::MatrixXd mean = RandomShape(9, dims, rng);
        mean = mean.rowwise() - mean.colwise().mean();
        mean /= mean.norm();
        TdataList data = Scattered(mean, 200, 0.002, rng);
        GpaRun gpa;
        gpa.run(data);
        ASSERT_TRUE(gpa.ok);
        EXPECT_LT(gpa.passLines().size(), 16u);

        // The consensus has the orientation of the first specimen: bring the
        // known mean onto it by a similarity before comparing.
        const Eigen::MatrixXd consensus = ToEigen(*gpa.ref);
        EXPECT_NEAR(consensus.norm(), 1.0, 1e-12);
        // umeyama with scaling returns a (dims + 1) square homogeneous matrix. Its top-left block
        // is the scaled rotation and the head of its last column is the translation, mapping the
        // known mean onto the consensus.
        const Eigen::MatrixXd T = Eigen::umeyama(mean.transpose(), consensus.transpose(), true);
        const Eigen::MatrixXd fitted
            = ((T.topLeftCorner(dims, dims) * mean.transpose()).colwise() + T.col(dims).head(dims)).transpose();
        ExpectConfigNear(consensus, fitted, 1e-3);
    }
}

// copy is built before the fast run, which normalises data in place. The plain run writes no
// headings, so its lines are compared with passLines. More than two lines means several passes are
// covered.
TEST(NumericsProcrustes, UncheckedLoopsMatchThePlainAlgorithmBitForBit)
{
    std::mt19937 rng(99);
    const Eigen::MatrixXd shape = RandomShape(11, 2, rng);
    TdataList data = Scattered(shape, 40, 0.3, rng);
    TdataList copy;
    for (const auto& s : data)
        copy.Add(FromEigen(ToEigen(*s)));

    GpaRun fast, plain;
    fast.run(data);
    PlainGPA(copy, plain);
    ASSERT_GT(plain.lines.size(), 2u);
    EXPECT_EQ(fast.passLines(), plain.lines);
    for (unsigned i = 1; i <= 11; ++i)
        for (unsigned j = 1; j <= 2; ++j) {
            EXPECT_SAME_BITS(fast.ref->getXY3(i, j), plain.ref->getXY3(i, j));
            for (int k = 0; k < data.Count(); ++k)
                EXPECT_SAME_BITS((*fast.aligned)[k].getXY3(i, j), (*plain.aligned)[k].getXY3(i, j));
        }

    // The fit alone, onto a reference with a centroid away from 0.
    auto ref = Specimen({{3, 1}, {5, 2}, {4, 6}, {2, 4}, {1, 1}});
    // The reference's centroid is (3, 2.8), i.e. 15/5 and 14/5. Each trial fits five random points
    // with coordinates between -100 and 100.
    for (int trial = 0; trial < 20; ++trial) {
        Txy X(5), out(5), plainOut(5);
        for (int i = 1; i <= 5; ++i)
            X.PutXY(i, {vektest::Uniform(rng, -100, 100), vektest::Uniform(rng, -100, 100)});
        AlignXY(X, *ref, out);
        PlainAlignXY(X, *ref, plainOut);
        for (int i = 1; i <= 5; ++i)
            for (int j = 1; j <= 2; ++j)
                EXPECT_SAME_BITS(out.Getij(i, j), plainOut.Getij(i, j));
    }
}

// Y is a rotated copy of the centred X. In the mirror case its x column is negated, which no
// proper rotation can reach. H, the least-squares solution of X H = O, must be orthogonal with
// determinant 1.
TEST(NumericsProcrustes, RotationIsProperEvenForAMirrorImage)
{
    std::mt19937 rng(4);
    const int n = 6;
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirror image" : "rotated copy");
        Eigen::MatrixXd X = RandomShape(n, 3, rng);
        X = X.rowwise() - X.colwise().mean();
        Eigen::MatrixXd Y = X * RandomRotation(3, rng).transpose();
        if (mirror)
            Y.col(0) *= -1;
        auto xs = Specimen3({}), ys = Specimen3({});
        xs = FromEigen(X);
        ys = FromEigen(Y);
        Txyz out(n);
        RotateXYZ(n, *xs->xyz(), *ys->xyz(), out);
        Eigen::MatrixXd O(n, 3);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= 3; ++j)
                O(i - 1, j - 1) = out.Getij(i, j);

        // The map actually applied, and the best proper rotation by Kabsch.
        const Eigen::MatrixXd H = X.colPivHouseholderQr().solve(O);
        EXPECT_NEAR(H.determinant(), 1.0, 1e-12);
        EXPECT_NEAR((H.transpose() * H - Eigen::MatrixXd::Identity(3, 3)).norm(), 0.0, 1e-12);
        // Kabsch: from the SVD of Y^T X, D flips the last direction when V U^T would be a
        // reflection, giving the best proper rotation. The output must equal X under that
        // rotation, and must equal Y when there is no mirror.
        Eigen::JacobiSVD<Eigen::MatrixXd> svd(Y.transpose() * X, Eigen::ComputeFullU | Eigen::ComputeFullV);
        Eigen::Matrix3d D = Eigen::Matrix3d::Identity();
        D(2, 2) = (svd.matrixV() * svd.matrixU().transpose()).determinant() < 0 ? -1 : 1;
        ExpectConfigNear(O, X * (svd.matrixV() * D * svd.matrixU().transpose()), 1e-12);
        if (!mirror)
            ExpectConfigNear(O, Y, 1e-12);
    }
}

// Every case must raise its message and leave both ref and aligned null. The first specimen is the
// reference, so the counts and dimensions of specimen 2 are compared with it. 1e200 overflows when
// squared, since 1e400 exceeds the double range.
TEST(NumericsProcrustes, ErrorsLeaveNoHalfResult)
{
    auto twoD = [](std::vector<Points> shapes) {
        auto d = std::make_shared<TdataList>();
        for (auto& s : shapes)
            d->Add(Specimen(s));
        return d;
    };
    const Points same = {{0.1, 0.7}, {0.1, 0.7}, {0.1, 0.7}, {0.1, 0.7}};
    struct Case {
        const char* name;
        std::shared_ptr<TdataList> data;
        const char* message;
    } cases[] = {
        {"no specimens", twoD({}), "There are no specimens to superimpose."},
        {"coincident 2-D", twoD({Kite, same}),
            "The landmarks of specimen 2 all lie at the same position; it cannot be superimposed."},
        {"too few landmarks", twoD({Kite, {{0, 0}, {1, 0}, {0, 1}}}),
            "Specimen 2 has 3 landmarks; the reference has 4."},
        {"squares overflow", twoD({Kite, {{0, 0}, {1e200, 0}, {0, 1e200}, {1, 1}}}),
            "Specimen 2: floating-point overflow, the coordinates are too large."},
    };
    auto coincident3 = std::make_shared<TdataList>();
    coincident3->Add(Specimen3({{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}));
    coincident3->Add(Specimen3({{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}));
    auto mixed = twoD({Kite});
    mixed->Add(Specimen3({{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}}));

    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({"coincident 3-D", coincident3,
        "The landmarks of specimen 2 all lie at the same position; it cannot be superimposed."});
    all.push_back({"mixed dimensions", mixed, "Specimen 2 has 3 coordinates per landmark; the reference has 2."});
    for (const auto& c : all) {
        SCOPED_TRACE(c.name);
        Recorder ui;
        GpaRun gpa;
        EXPECT_EQ(ErrorText([&] { gpa.run(*c.data, ui); }), c.message);
        EXPECT_FALSE(gpa.ref);
        EXPECT_FALSE(gpa.aligned);
    }

    auto ref = Specimen(Kite);
    Txy X(same), out(4);
    EXPECT_EQ(ErrorText([&] { AlignXY(X, *ref, out); }),
        "AlignXY: the landmarks of the specimen all lie at the same position.");
    Txy huge(Points {{0, 0}, {1e200, 0}, {0, 1e200}, {1, 1}});
    EXPECT_EQ(ErrorText([&] { AlignXY(huge, *ref, out); }),
        "AlignXY: floating-point overflow; the coordinates are too large.");
    // Given a null pointer, AlignXY creates the output, here with one row for each of the four
    // landmarks.
    std::unique_ptr<Txy> created;
    AlignXY(Txy(Kite), *ref, created);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->n(), 4);
}

// failingReport throws bad_alloc on the first pass line, which starts with "    1 " (rfind at
// position 0 tests the prefix). ComputeGPA must catch it, return false, leave no results and send
// the out-of-memory message last.
TEST(NumericsProcrustes, OutOfMemoryIsReportedAndCleanedUp)
{
    TdataList data;
    data.Add(Specimen(Kite));
    data.Add(Specimen(Kite));
    Recorder ui;
    std::unique_ptr<TSpecimen> ref;
    std::unique_ptr<TdataList> aligned;
    TBounds bounds;
    auto failingReport = [](const std::string& line) {
        if (line.rfind("    1 ", 0) == 0)
            throw std::bad_alloc();
    };
    EXPECT_FALSE(ComputeGPA(failingReport, '.', ui, ref, data, aligned, bounds));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(aligned);
    ASSERT_FALSE(ui.events.empty());
    EXPECT_EQ(ui.events.back(), "error: Out of memory allocating arrays");

    Recorder ui2;
    auto target = Specimen(Kite);
    // lsfit2 is made to fail on the heading of the normalised reference, with the same clean-up
    // and message expected.
    auto failOnReference = [](const std::string& line) {
        if (line == "Normalized reference configuration:")
            throw std::bad_alloc();
    };
    EXPECT_FALSE(lsfit2(failOnReference, '.', ui2, *target, data, aligned, bounds));
    EXPECT_FALSE(aligned);
    ASSERT_FALSE(ui2.events.empty());
    EXPECT_EQ(ui2.events.back(), "error: Out of memory allocating arrays");
}

// Two equal specimens converge in one pass, so the gauge gets a single 100. With stop set
// beforehand, the run throws EvekStopped and leaves no results.
TEST(NumericsProcrustes, TheGaugeFollowsTheChangeAndAStopEndsAtAPass)
{
    TdataList data;
    data.Add(Specimen(Kite));
    data.Add(Specimen(Kite));
    Recorder ui;
    GpaRun gpa;
    gpa.run(data, ui);
    EXPECT_EQ(ui.events, (std::vector<std::string> {"progress 100"}));

    Recorder stopped;
    stopped.stop = true;
    GpaRun gpa2;
    EXPECT_THROW(gpa2.run(data, stopped), EvekStopped);
    EXPECT_FALSE(gpa2.ref);
    EXPECT_FALSE(gpa2.aligned);
}

// lsfit2 normalises the target in place but keeps its original centroid and centroid size. Every
// aligned specimen, being a similarity image of the target, must match the normalised target.
// Unlike ComputeGPA, it does not copy comments to the aligned copies.
TEST(NumericsProcrustes, FitToAFixedReference)
{
    // The target in its file's coordinates; the specimens are similarity
    // images of it, one of them without an ID.
    auto target = Specimen({{100, 200}, {180, 210}, {170, 260}, {110, 250}, {140, 300}});
    const Tcoords3 centroid = target->Centroid();
    const double csize = target->csize();
    TdataList data;
    std::mt19937 rng(12);
    for (int k = 0; k < 8; ++k) {
        Eigen::RowVectorXd t(2);
        t << 10.0 * k, -3.0 * k;
        data.Add(FromEigen(Similarity(ToEigen(*target), RandomRotation(2, rng), 0.5 + k, t)));
        std::string id = "S"; // appended, not "S" + ...: GCC 12 warns falsely at -O3
        id += std::to_string(k + 1);
        data[k].setID(k == 2 ? std::string() : id);
        data[k].setComment("kept out");
    }
    std::vector<std::string> lines;
    Recorder ui;
    std::unique_ptr<TdataList> aligned;
    TBounds bounds;
    ASSERT_TRUE(lsfit2([&](const std::string& s) { lines.push_back(s); }, '.', ui, *target, data, aligned, bounds));

    EXPECT_EQ(target->OrigCentroid(), centroid);
    EXPECT_EQ(target->OrigCsize(), csize);
    EXPECT_NEAR(target->csize(), 1.0, 1e-15);
    ASSERT_EQ(aligned->Count(), 8);
    EXPECT_EQ((*aligned)[2].ID(), "Aligned 3");
    EXPECT_EQ((*aligned)[3].ID(), "S4");
    EXPECT_EQ((*aligned)[3].comment(), "");
    for (const auto& a : *aligned)
        ExpectConfigNear(ToEigen(*a), ToEigen(*target), 1e-13);

    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
        (std::vector<std::string> {" ", "LS computations:", " ", "Normalized reference configuration:", " "}));
    // The total of 11 lines is checked, but only the first five by content.
    EXPECT_EQ(lines.size(), 5u + 1 + 5);

    // (i - 1) * 100 / 8, halves to even.
    EXPECT_EQ(ui.events,
        (std::vector<std::string> {"progress 0", "progress 12", "progress 25", "progress 38", "progress 50",
            "progress 62", "progress 75", "progress 88"}));

    // A reference without extent cannot be fitted to.
    auto point = Specimen({{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}});
    TQuietProgress quiet;
    // aligned still held the previous run's result, so the error must also reset it.
    EXPECT_EQ(ErrorText([&] { lsfit2({}, '.', quiet, *point, data, aligned, bounds); }),
        "The landmarks of the reference configuration all lie at the same position.");
    EXPECT_FALSE(aligned);
}
