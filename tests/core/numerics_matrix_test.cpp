// Matrices, LU decomposition and the A*Bt product.

#include "numerics_matrixutil.h"
#include "numerics_testutil.h"

#include "model/vectors.h"
#include "numerics/matrix.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vek;
using vektest::ErrorText;

namespace {

using vektest::FromRows;
using vektest::ToEigen;

// A random system with a strong diagonal: well conditioned.
std::unique_ptr<Tmatrix> RandomSystem(int n, std::mt19937& rng)
{
    // An n by n Rectangular matrix filled through the 1-based Putij. Adding n on the diagonal
    // keeps each diagonal entry at least n - 1 in magnitude, while every other entry lies between
    // -1 and 1; for n = 5 the diagonal lies between 4 and 6.
    auto a = std::make_unique<Tmatrix>("random", Tkind::Rectangular, n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            a->Putij(i, j, vektest::Uniform(rng, -1, 1) + (i == j ? n : 0));
    return a;
}

// The decomposition written out step by step on the checked accessors: the
// reference for the unchecked path of LUDCMP.
void PlainLUDCMP(Tmatrix& a, int n, TiVect& index, double& d)
{
    // Implicit scaling: scale(i) is 1 over the largest magnitude in row i, so pivots are compared
    // relative to their own rows. For the row (2, 1), the scale is 0.5.
    TVect scale(n);
    // d starts at +1 and flips with each row exchange, so it ends as the parity of the
    // permutation.
    d = 1.0;
    for (int i = 1; i <= n; ++i) {
        double big = 0;
        for (int j = 1; j <= n; ++j)
            if (std::fabs(a.Getij(i, j)) > big)
                big = std::fabs(a.Getij(i, j));
        scale.Puti(i, 1 / big);
    }
    for (int j = 1; j <= n; ++j) {
        // This is the upper part above the diagonal. Row 1 needs no subtraction, so starting at 2
        // skips only an empty sum.
        for (int i = 2; i <= j - 1; ++i) {
            double s = a.Getij(i, j);
            for (int k = 1; k <= i - 1; ++k)
                s = s - a.Getij(i, k) * a.Getij(k, j);
            a.Putij(i, j, s);
        }
        double big = 0;
        int imax = j;
        // Computes the diagonal and lower part of column j while searching for the largest scaled
        // magnitude. The strict > keeps the upper row on a tie, as PivotChoiceAndParity expects
        // for {{2, 1}, {4, -3}}.
        for (int i = j; i <= n; ++i) {
            double s = a.Getij(i, j);
            for (int k = 1; k <= j - 1; ++k)
                s = s - a.Getij(i, k) * a.Getij(k, j);
            // For column 1 the sum is empty, so the element is left as it was rather than
            // rewritten.
            if (j > 1)
                a.Putij(i, j, s);
            if (scale.geti(i) * std::fabs(s) > big) {
                big = scale.geti(i) * std::fabs(s);
                imax = i;
            }
        }
        // Rows are exchanged whole. The scale of row j moves into slot imax because row j is
        // finished, while the row now at imax is still a pivot candidate.
        if (imax != j) {
            for (int k = 1; k <= n; ++k) {
                const double t = a.Getij(imax, k);
                a.Putij(imax, k, a.Getij(j, k));
                a.Putij(j, k, t);
            }
            d = -d;
            scale.Puti(imax, scale.geti(j));
        }
        // index(j) records the row exchanged with j at step j, in the order PlainLubksb replays
        // them.
        index.Puti(j, imax);
        // A zero pivot becomes 1e-20 instead of stopping, so the multipliers stay finite.
        // SingularMatrices expects this for {{1, 1}, {1, 1}}.
        if (j < n) {
            if (a.Getij(j, j) == 0)
                a.Putij(j, j, 1e-20);
            const double r = 1 / a.Getij(j, j);
            for (int i = j + 1; i <= n; ++i)
                a.Putij(i, j, a.Getij(i, j) * r);
        }
    }
    // The last pivot has no column below it to divide, so it is only checked here, after the loop.
    if (a.Getij(n, n) == 0)
        a.Putij(n, n, 1e-20);
}

void PlainLubksb(const Tmatrix& a, int n, const TiVect& index, TVect& b)
{
    // first is the 1-based position of the first non-zero entry of the permuted b, and 0 until one
    // is seen. Entries before it add nothing to the forward sums, so they are skipped.
    int first = 0;
    for (int i = 1; i <= n; ++i) {
        // Replays the row exchanges in the order LUDCMP made them: the value at p is taken and the
        // value at i is moved into its place.
        const int p = index.geti(i);
        double s = b.geti(p);
        b.Puti(p, b.geti(i));
        if (first != 0)
            for (int j = first; j <= i - 1; ++j)
                s = s - a.Getij(i, j) * b.geti(j);
        else if (s != 0)
            first = i;
        b.Puti(i, s);
    }
    // Back substitution through the upper triangle, dividing by each diagonal element. The lower
    // factor's unit diagonal is implied and never stored.
    for (int i = n; i >= 1; --i) {
        double s = b.geti(i);
        for (int j = i + 1; j <= n; ++j)
            s = s - a.Getij(i, j) * b.geti(j);
        b.Puti(i, s / a.Getij(i, i));
    }
}

} // namespace

// A 2 by 3 dSymmetric matrix reports nn() of 0 and reads 0 from an element never written. A 3 by 3
// HalfsSymmetric matrix reports 6, i.e. 3 * 4 / 2, and serves (i, j) and (j, i) from one element.
TEST(NumericsMatrix, CreationAndPackedStorage)
{
    Tmatrix full("full", Tkind::dSymmetric, 2, 3);
    EXPECT_EQ(full.nn(), 0);
    EXPECT_FALSE(full.nc());
    EXPECT_EQ(full.missing(), 999.0);
    EXPECT_EQ(full.RowLabs(), nullptr);
    EXPECT_EQ(full.ColLabs(), nullptr);
    EXPECT_EQ(full.Getij(2, 3), 0.0);

    Tmatrix half("half", Tkind::HalfsSymmetric, 3, 3);
    EXPECT_EQ(half.nn(), 6);
    half.Putij(1, 3, 7.5);
    EXPECT_EQ(half.Getij(3, 1), 7.5);
    // The six stored elements are distinct places.
    double v = 1;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= i; ++j)
            half.Putij(i, j, v++);
    v = 1;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= i; ++j) {
            EXPECT_EQ(half.Getij(i, j), v);
            EXPECT_EQ(half.Getij(j, i), v++);
        }
}

// Each lambda makes one out-of-range access, and ErrorText captures the message it raises. For a
// Tmatrix the message ends with the comment; for a TiMatrix it has none. Zero is out of range
// because subscripts are 1-based.
TEST(NumericsMatrix, SubscriptMessages)
{
    Tmatrix m("the comment", Tkind::Rectangular, 3, 2);
    Tmatrix half("half", Tkind::HalfdSymmetric, 3, 5);
    TiMatrix im(2, 3);
    struct Case {
        std::function<void()> f;
        const char* message;
    } cases[] = {
        {[&] { (void)m.Getij(0, 1); }, "subscript out of bounds in\nTMatrix.Getij: 0 1. comment = the comment"},
        {[&] { m.Putij(3, 3, 1); }, "subscript out of bounds in\nTMatrix.Putij: 3 3. comment = the comment"},
        {[&] { (void)m.Getij(4, 1); }, "subscript out of bounds in\nTMatrix.Getij: 4 1. comment = the comment"},
        // A Half kind has no storage for columns beyond its rows.
        {[&] { (void)half.Getij(1, 5); }, "subscript out of bounds in\nTMatrix.Getij: 1 5. comment = half"},
        {[&] { im.Putij(2, 4, 1); }, "subscript out of bounds in\nTiMatrix.Putij: 2 4"},
        {[&] { (void)im.Getij(0, 0); }, "subscript out of bounds in\nTiMatrix.Getij: 0 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorText(c.f), c.message);
}

// fill(4) is read back at (2, 3), and a later Putij at (1, 2) reads back -1 while (2, 3) keeps 4.
TEST(NumericsMatrix, TiMatrixFill)
{
    TiMatrix m(2, 3);
    EXPECT_EQ(m.Getij(2, 3), 0);
    m.fill(4);
    m.Putij(1, 2, -1);
    EXPECT_EQ(m.Getij(2, 3), 4);
    EXPECT_EQ(m.Getij(1, 2), -1);
}

// Solutions are compared with Eigen's partial-pivoting LU. The tolerance is multiplied by the
// solution's norm, so 1e-10 acts as a relative bound. n = 1 covers the one-element system.
TEST(NumericsMatrix, LUSolvesRandomSystemsLikeEigen)
{
    std::mt19937 rng(11);
    for (int n : {1, 2, 5, 20, 60}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        auto a = RandomSystem(n, rng);
        const Eigen::MatrixXd ea = ToEigen(*a);
        Eigen::VectorXd eb(n);
        TVect b(n);
        for (int i = 1; i <= n; ++i) {
            eb(i - 1) = vektest::Uniform(rng, -10, 10);
            b.Puti(i, eb(i - 1));
        }
        const Eigen::VectorXd ex = ea.partialPivLu().solve(eb);
        TiVect index(n);
        double d = 0;
        LUDCMP(*a, n, index, d);
        lubksb(*a, n, index, b);
        const double scale = ex.norm();
        for (int i = 1; i <= n; ++i)
            EXPECT_NEAR(b.geti(i), ex(i - 1), 1e-10 * scale) << "element " << i;
    }
}

// Both copies must agree in d, in index and in every bit of the factors and solutions, so the
// unchecked path must keep the floating-point operations in the same order.
TEST(NumericsMatrix, UncheckedPathsMatchThePlainAlgorithmBitForBit)
{
    std::mt19937 rng(5);
    for (int n : {1, 3, 17, 40}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        // No strong diagonal here, so that rows get exchanged.
        auto a = std::make_unique<Tmatrix>("a", Tkind::Rectangular, n, n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                a->Putij(i, j, vektest::Uniform(rng, -1, 1));
        // plain is copied element by element before LUDCMP overwrites a in place.
        Tmatrix plain("plain", Tkind::Rectangular, n, n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                plain.Putij(i, j, a->Getij(i, j));
        TiVect index(n), plainIndex(n);
        double d = 0, plainD = 0;
        LUDCMP(*a, n, index, d);
        PlainLUDCMP(plain, n, plainIndex, plainD);
        EXPECT_EQ(d, plainD);
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(index.geti(i), plainIndex.geti(i));
            for (int j = 1; j <= n; ++j)
                EXPECT_SAME_BITS(a->Getij(i, j), plain.Getij(i, j));
        }
        TVect b(n), plainB(n);
        for (int i = 1; i <= n; ++i) {
            b.Puti(i, vektest::Uniform(rng, -5, 5));
            plainB.Puti(i, b.geti(i));
        }
        lubksb(*a, n, index, b);
        PlainLubksb(plain, n, plainIndex, plainB);
        for (int i = 1; i <= n; ++i)
            EXPECT_SAME_BITS(b.geti(i), plainB.geti(i));
    }
}

// For {{1, 2}, {4, 3}} the scales are 1/2 and 1/4, giving 0.5 against 1 in column 1, so row 2
// becomes the pivot, with d = -1 and index = {2, 2}. In the permutation case rows 1 and 2 swap,
// then rows 2 and 3, and the two flips restore d = 1.
TEST(NumericsMatrix, PivotChoiceAndParity)
{
    struct Case {
        std::vector<std::vector<double>> a;
        std::vector<int> index;
        double d;
    } cases[] = {
        // Equal scaled magnitudes (2/2 and 4/4): the upper row keeps the pivot.
        {{{2, 1}, {4, -3}}, {1, 2}, 1.0},
        // The lower row is larger after scaling: one exchange.
        {{{1, 2}, {4, 3}}, {2, 2}, -1.0},
        // Two exchanges.
        {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {2, 3, 3}, 1.0},
    };
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.a.size());
        auto a = FromRows(c.a);
        TiVect index(n);
        double d = 0;
        LUDCMP(*a, n, index, d);
        EXPECT_EQ(d, c.d);
        for (int j = 1; j <= n; ++j)
            EXPECT_EQ(index.geti(j), c.index[static_cast<size_t>(j - 1)]) << "index " << j;
    }
}

TEST(NumericsMatrix, SingularMatrices)
{
    // A row of zeros is reported before anything is eliminated.
    auto zeroRow = FromRows({{1, 2}, {0, 0}});
    TiVect index(2);
    double d = 0;
    EXPECT_EQ(ErrorText([&] { LUDCMP(*zeroRow, 2, index, d); }), "LUDCMP: Problem in calculation - matrix is singular");
    EXPECT_EQ(zeroRow->Getij(1, 1), 1.0);
    EXPECT_EQ(zeroRow->Getij(1, 2), 2.0);

    // Non-zero rows: no error, the zero pivot becomes 1e-20.
    auto ones = FromRows({{1, 1}, {1, 1}});
    // Row 1 stays the pivot (the scaled magnitudes are equal), a(2, 1) becomes 1, and a(2, 2) = 1
    // - 1 * 1 = 0 is replaced after the loop.
    LUDCMP(*ones, 2, index, d);
    EXPECT_EQ(ones->Getij(2, 2), 1e-20);

    // A row too small for its scale to be represented.
    auto tiny = FromRows({{1e-310, 0}, {0, 1}});
    // 1e-310 is subnormal, and its reciprocal exceeds the largest double, about 1.8e308.
    EXPECT_EQ(
        ErrorText([&] { LUDCMP(*tiny, 2, index, d); }), "LUDCMP: Problem in calculation - floating-point overflow");

    // Substitution with a zero diagonal, and with a solution out of range.
    auto upper = FromRows({{1, 0}, {0, 0}});
    TiVect identity(2);
    identity.Puti(1, 1);
    identity.Puti(2, 2);
    TVect b(2);
    b.Puti(1, 1);
    b.Puti(2, 1);
    // The 0 at (2, 2) makes back substitution divide by zero, which is reported as singular.
    EXPECT_EQ(
        ErrorText([&] { lubksb(*upper, 2, identity, b); }), "Error in lubksb: matrix singular, unable to invert.");
    auto nearSingular = FromRows({{1, 0}, {0, 1e-300}});
    b.Puti(1, 1);
    b.Puti(2, 1e300);
    // 1e300 / 1e-300 would be 1e600, far beyond the double range.
    EXPECT_EQ(ErrorText([&] { lubksb(*nearSingular, 2, identity, b); }),
        "Error in lubksb: floating-point overflow, the system is nearly singular.");
}

// n = 450 passes the 200th and 400th rows. A unit matrix with an identity index leaves b
// unchanged, so b(450) stays 450.
TEST(NumericsMatrix, SubstitutionLetsTheInterfaceBreatheEvery200Rows)
{
    const int n = 450;
    Tmatrix a("unit", Tkind::Rectangular, n, n);
    TiVect index(n);
    TVect b(n);
    for (int i = 1; i <= n; ++i) {
        a.Putij(i, i, 1);
        index.Puti(i, i);
        b.Puti(i, i);
    }
    lubksb(a, n, index, b);
    EXPECT_EQ(b.geti(n), n);
}

// A null target is created Rectangular with the comment A*Bt=C. A supplied 4 by 4 target keeps its
// own comment and receives the same product at (3, 3). A*Bt needs equal column counts, so 2
// columns against 3 raise an error.
TEST(NumericsMatrix, MatMultABt)
{
    auto A = FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}});
    auto B = FromRows({{0.5, -1, 2}, {3, 0, 1}, {-2, 1, 1}});
    std::unique_ptr<Tmatrix> C;
    MatMultABt(*A, *B, C);
    ASSERT_TRUE(C);
    EXPECT_EQ(C->comment(), "A*Bt=C");
    EXPECT_EQ(C->kind(), Tkind::Rectangular);
    const Eigen::MatrixXd expected = ToEigen(*A) * ToEigen(*B).transpose();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(C->Getij(i, j), expected(i - 1, j - 1), 1e-14);

    // A supplied matrix is filled as it is.
    auto given = std::make_unique<Tmatrix>("mine", Tkind::Rectangular, 4, 4);
    MatMultABt(*A, *B, given);
    EXPECT_EQ(given->comment(), "mine");
    EXPECT_EQ(given->Getij(3, 3), C->Getij(3, 3));

    auto A2 = FromRows({{1, 2}, {3, 4}});
    EXPECT_EQ(ErrorText([&] { MatMultABt(*A2, *B, C); }), "Matrix operation (A*Bt) not defined");
}
