// Singular value decomposition and the descending heap sort.

#include "numerics_matrixutil.h"
#include "numerics_testutil.h"

#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/svd.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vek;
using vektest::ErrorText;

namespace {

using vektest::Rows;

using vektest::FromRows;
using vektest::ToEigen;

// Compares the 1-based elements of m with the 0-based rows given, taking the column count from the
// first row.
void ExpectMatrixNear(const Tmatrix& m, const Rows& expected, double tol)
{
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t j = 0; j < expected[0].size(); ++j)
            EXPECT_NEAR(m.Getij(static_cast<int>(i + 1), static_cast<int>(j + 1)), expected[i][j], tol)
                << m.comment() << " element (" << i + 1 << ", " << j + 1 << ")";
}

// Multiplies back U diag(w) V^T in Eigen, copying the 1-based w into a 0-based vector.
Eigen::MatrixXd Reconstruct(const Tmatrix& U, const TVect& w, const Tmatrix& V)
{
    Eigen::VectorXd ew(w.n());
    for (int i = 1; i <= w.n(); ++i)
        ew(i - 1) = w.geti(i);
    return ToEigen(U) * ew.asDiagonal() * ToEigen(V).transpose();
}

} // namespace

TEST(NumericsSvd, RandomMatricesAgreeWithEigen)
{
    std::mt19937 rng(3);
    // Wide shapes such as 3 x 5 are included: w still has n entries, and those beyond Eigen's
    // min(m, n) singular values must be zero.
    const std::pair<int, int> shapes[] = {{3, 3}, {5, 3}, {8, 4}, {6, 1}, {3, 5}, {2, 6}, {1, 4}};
    for (const auto& [m, n] : shapes) {
        SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(n));
        auto A = std::make_unique<Tmatrix>("in", Tkind::Rectangular, m, n);
        for (int i = 1; i <= m; ++i)
            for (int j = 1; j <= n; ++j)
                A->Putij(i, j, vektest::Uniform(rng, -3, 3));
        const Eigen::MatrixXd input = ToEigen(*A);
        std::unique_ptr<TVect> w;
        std::unique_ptr<Tmatrix> V;
        // SVDecompose leaves U in A, which is why *A stands for U below.
        SVDecompose(A, m, n, w, V);
        ASSERT_EQ(w->n(), n);
        ASSERT_EQ(V->nRows(), static_cast<unsigned>(n));

        const Eigen::MatrixXd diff = Reconstruct(*A, *w, *V) - input;
        // The tolerance grows with the size of the input, as rounding in the reconstruction does.
        EXPECT_NEAR(diff.norm(), 0.0, 1e-12 * input.norm());
        const Eigen::MatrixXd vtv = ToEigen(*V).transpose() * ToEigen(*V);
        EXPECT_NEAR((vtv - Eigen::MatrixXd::Identity(n, n)).norm(), 0.0, 1e-12);

        const Eigen::VectorXd sv = Eigen::JacobiSVD<Eigen::MatrixXd>(input).singularValues();
        for (int i = 1; i <= n; ++i) {
            if (i < n) {
                EXPECT_GE(w->geti(i), w->geti(i + 1)) << "w(" << i << ")";
            }
            const double expected = i <= sv.size() ? sv(i - 1) : 0.0;
            // Singular values are compared to Eigen's within 1e-12 of the largest, so small values
            // are not held to a tighter relative bound.
            EXPECT_NEAR(w->geti(i), expected, 1e-12 * sv(0)) << "w(" << i << ")";
        }
    }
}

TEST(NumericsSvd, SignsAndOrderOfDiagonalCases)
{
    struct Case {
        const char* name;
        Rows input;
        std::vector<double> w;
        bool reordered;
        Rows U; // empty: only the reconstruction is checked
        Rows V;
    } cases[] = {
        {"diag(3, 2, 1)", {{3, 0, 0}, {0, 2, 0}, {0, 0, 1}}, {3, 2, 1}, false, {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
            {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
        {"diag(1, 3, 2)", {{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}, {3, 2, 1}, true, {}, {}},
        {"diag(-2, 1, 0.5)", {{-2, 0, 0}, {0, 1, 0}, {0, 0, 0.5}}, {2, 1, 0.5}, false,
            {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
        {"zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0}, false, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
            {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto A = FromRows(c.input);
        // Kept to see whether A was replaced: a reorder gives a new matrix named "Left - sorted",
        // and input already in order keeps the same object named "in".
        const Tmatrix* const given = A.get();
        std::unique_ptr<TVect> w;
        std::unique_ptr<Tmatrix> V;
        SVDecompose(A, 3, 3, w, V);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(w->geti(i), c.w[static_cast<size_t>(i - 1)]) << "w(" << i << ")";
        if (c.reordered) {
            EXPECT_EQ(A->comment(), "Left - sorted");
            EXPECT_EQ(V->comment(), "Right - sorted");
        } else {
            EXPECT_EQ(A.get(), given);
            EXPECT_EQ(A->comment(), "in");
            EXPECT_EQ(V->comment(), "Right");
        }
        if (!c.U.empty()) {
            // Exact signs: for diag(-2, 1, 0.5) the sign goes to U, whose first element is -1
            // while V's is +1, so (-1)(2)(1) gives back -2; for diag(3, 2, 1) both U and V are -I.
            ExpectMatrixNear(*A, c.U, 0);
            ExpectMatrixNear(*V, c.V, 0);
        }
        // Signed permutations that give back the input.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                EXPECT_TRUE(A->Getij(i, j) == 0 || std::fabs(A->Getij(i, j)) == 1) << "U(" << i << ", " << j << ")";
                EXPECT_TRUE(V->Getij(i, j) == 0 || std::fabs(V->Getij(i, j)) == 1) << "V(" << i << ", " << j << ")";
            }
        // The input is rebuilt with FromRows because A now holds U.
        EXPECT_NEAR((Reconstruct(*A, *w, *V) - ToEigen(*FromRows(c.input))).norm(), 0.0, 1e-15);
    }
}

// The indices in t are moved along with the values in r; the sort is not stable, as {4, 4, 4} ends
// with indices {2, 3, 1}.
TEST(NumericsSvd, HeapSortDescending)
{
    struct Case {
        std::vector<double> values;
        std::vector<double> sorted;
        std::vector<int> index;
    } cases[] = {
        {{4, 4, 4}, {4, 4, 4}, {2, 3, 1}},
        {{2, 5, 5, 1}, {5, 5, 2, 1}, {2, 3, 1, 4}},
        {{7}, {7}, {1}},
        {{1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1}, {7, 6, 5, 4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.values.size());
        TVect r(n);
        TiVect t(n);
        for (int i = 1; i <= n; ++i) {
            r.Puti(i, c.values[static_cast<size_t>(i - 1)]);
            t.Puti(i, i);
        }
        HeapSortDescending(r, t, n);
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(r.geti(i), c.sorted[static_cast<size_t>(i - 1)]) << "value " << i;
            EXPECT_EQ(t.geti(i), c.index[static_cast<size_t>(i - 1)]) << "index " << i;
        }
    }
}

TEST(NumericsSvd, FailuresAreReported)
{
    std::mt19937 rng(8);
    auto A = std::make_unique<Tmatrix>("in", Tkind::Rectangular, 6, 6);
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j)
            A->Putij(i, j, vektest::Uniform(rng, -1, 1));
    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> V;
    // One sweep per value is not enough for a random 6 x 6 matrix.
    EXPECT_EQ(ErrorText([&] { SVDecompose(A, 6, 6, w, V, 1); }), "SVDecompose: no convergence in 1 iterations");

    // A NaN element must be reported as an invalid operation rather than returned as a result.
    auto bad = FromRows({{1, 0}, {0, std::numeric_limits<double>::quiet_NaN()}});
    EXPECT_EQ(
        ErrorText([&] { SVDecompose(bad, 2, 2, w, V); }), "SVDecompose: floating-point overflow or invalid operation");
}
