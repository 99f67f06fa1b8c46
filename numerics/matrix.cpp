/*
 * Implements Tmatrix storage and labels, TiMatrix, an LU factoring with scaled partial pivoting,
 * its solve, and the product of a matrix with a transposed one. LUDCMP and lubksb each pick one of
 * two accessor types and run one template: the raw row-major pointer when the matrix is full and n
 * fits, else the checked Getij and Putij, which also serve the packed kinds. LUDCMP must run
 * first; lubksb then reads the factors and the index vector it left. A long factoring reports
 * through TFactorProgress and may stop with EvekStopped between columns.
 */
#include "numerics/matrix.h"

#include "model/exception.h"
#include "model/progress.h"
#include "model/vectors.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vek {

Tmatrix::Tmatrix(std::string comment, Tkind kind, unsigned nRows, unsigned nCols)
    : Fcomment(std::move(comment)), Fkind(kind), FnRows(nRows), FnCols(nCols)
{
    // Packed kinds keep only the lower triangle, nRows(nRows+1)/2 values, so nRows 4 gives 10;
    // nCols does not size this storage.
    if (isPacked()) {
        Fnn = static_cast<int>(nRows * (nRows + 1) / 2);
        FSymMatrix.assign(static_cast<size_t>(nRows) * (static_cast<size_t>(nRows) + 1) / 2, 0.0);
    } else {
        Fmatrix.assign(static_cast<size_t>(nRows) * nCols, 0.0);
    }
}

// Created on first call; later calls return the same vector, so labels already added are kept.
std::vector<std::string>& Tmatrix::CreateRowLabs()
{
    if (!FRowLabs)
        FRowLabs = std::make_unique<std::vector<std::string>>();
    return *FRowLabs;
}

std::vector<std::string>& Tmatrix::CreateColLabs()
{
    if (!FColLabs)
        FColLabs = std::make_unique<std::vector<std::string>>();
    return *FColLabs;
}

void Tmatrix::throwBounds(const char* where, int i, int j) const
{
    // The message puts where directly before i, so callers' strings end in a separator, as the
    // Tmatrix ones do with ": ".
    throw EvekException(std::string("subscript out of bounds in\n") + where + std::to_string(i) + ' '
        + std::to_string(j) + ". comment = " + Fcomment);
}

// A negative size is an empty matrix, so that no subscript passes the check.
TiMatrix::TiMatrix(int nRows, int nCols)
    : FnRows(std::max(nRows, 0)), FnCols(std::max(nCols, 0)),
      FiMatrix(static_cast<size_t>(FnRows) * static_cast<size_t>(FnCols), 0)
{
}

void TiMatrix::fill(int x) { std::fill(FiMatrix.begin(), FiMatrix.end(), x); }

void TiMatrix::throwBounds(const char* where, int i, int j) { ThrowBounds(where, i, j); }

namespace {

// Element access for the algorithms below: the checked accessors, or the
// full storage directly once the sizes have been checked. Both run the same
// template, so both give the same results to the last bit.
struct CheckedAccess {
    // Goes through Getij and Putij, so packed kinds and too-small matrices raise a bounds error
    // instead of reaching outside storage.
    Tmatrix& m;
    double get(int i, int j) const { return m.Getij(i, j); }
    void put(int i, int j, double x) const { m.Putij(i, j, x); }
};

// Addresses by the matrix's full column count, not n, so factoring the leading n by n block of a
// wider matrix lands on the right cells: with 5 columns, (2, 3) is p[7].
struct FullAccess {
    double* p;
    size_t cols;
    double& at(int i, int j) const { return p[static_cast<size_t>(i - 1) * cols + static_cast<size_t>(j - 1)]; }
    double get(int i, int j) const { return at(i, j); }
    void put(int i, int j, double x) const { at(i, j) = x; }
};

struct CheckedReader {
    const Tmatrix& m;
    double get(int i, int j) const { return m.Getij(i, j); }
};

struct FullReader {
    const double* p;
    size_t cols;
    double get(int i, int j) const { return p[static_cast<size_t>(i - 1) * cols + static_cast<size_t>(j - 1)]; }
};

// Unchecked access is taken only for full storage with 1 <= n <= nRows and nCols, which keeps
// every (i, j) with i, j in 1..n inside Fmatrix.
bool fullAndLarge(const Tmatrix& a, int n)
{
    return !a.isPacked() && n >= 1 && static_cast<unsigned>(n) <= a.nRows() && static_cast<unsigned>(n) <= a.nCols();
}

const char* const SingularLU = "LUDCMP: Problem in calculation - matrix is singular";

// How far a factoring is, for its progress text: column j of n costs about
// (j - 1)^2 / 2 steps above the diagonal and (n - j + 1)(j - 1) below it.
class TFactorProgress {
public:
    // Progress is dropped unless given and n exceeds 300; the total cost is summed once so each
    // column adds its share.
    TFactorProgress(TProgress* progress, const std::string& what, int n)
        : FProgress(progress && n > 300 ? progress : nullptr), FWhat(what), Fn(n)
    {
        if (!FProgress)
            return;
        for (int j = 1; j <= n; ++j)
            FTotal += cost(j);
        // Starting the clock here makes the first percentage wait at least 50 ms after the 0 %
        // text.
        FLast = std::chrono::steady_clock::now();
        FProgress->checkStop();
        FProgress->setText(FWhat + ": 0 %");
    }
    // After column j.
    void column(int j)
    {
        if (!FProgress)
            return;
        FDone += cost(j);
        const auto now = std::chrono::steady_clock::now();
        if (now - FLast < std::chrono::milliseconds(50))
            return;
        FLast = now;
        FProgress->checkStop();
        // FDone sums the same costs in the same order as FTotal, and the percentage is truncated,
        // so it can read 100 only after the last column.
        FProgress->setText(FWhat + ": " + std::to_string(static_cast<int>(100 * FDone / FTotal)) + " %");
    }

private:
    // The + 1 keeps every column's cost positive: column 1 costs 1, and with n = 3 column 2 costs
    // 0.5 + 2 + 1 = 3.5.
    double cost(int j) const { return 0.5 * (j - 1.0) * (j - 1.0) + (Fn - j + 1.0) * (j - 1.0) + 1; }

    TProgress* FProgress;
    // A reference to the caller's string, which must outlive this object; ludcmp's what parameter
    // does.
    const std::string& FWhat;
    int Fn;
    double FTotal = 0;
    double FDone = 0;
    std::chrono::steady_clock::time_point FLast;
};

template <class Acc>
void ludcmp(const Acc& a, int n, TiVect& index, double& d, TProgress* progress, const std::string& what)
{
    // Its constructor may raise EvekStopped before a, index or d change.
    TFactorProgress columns(progress, what, n);
    std::vector<double> scale(static_cast<size_t>(n > 0 ? n : 0));
    d = 1.0;
    // Each row's scale is the reciprocal of its largest magnitude; an all-zero row is singular and
    // stops the factoring.
    for (int i = 1; i <= n; ++i) {
        double big = 0;
        for (int j = 1; j <= n; ++j) {
            const double t = std::fabs(a.get(i, j));
            if (t > big)
                big = t;
        }
        if (big == 0)
            throw EvekException(SingularLU);
        const double s = 1 / big;
        // A row of subnormal magnitude has no representable scale.
        if (!std::isfinite(s))
            throw EvekException("LUDCMP: Problem in calculation - floating-point overflow");
        scale[static_cast<size_t>(i - 1)] = s;
    }
    // Crout's order: for column j, first the U entries above the diagonal, then the candidates on
    // and below it, then the pivot swap and the division by the pivot.
    for (int j = 1; j <= n; ++j) {
        // Row 1 of U is the original row, since its sum has no terms, so i starts at 2.
        for (int i = 2; i <= j - 1; ++i) {
            double s = a.get(i, j);
            for (int k = 1; k <= i - 1; ++k)
                s -= a.get(i, k) * a.get(k, j);
            a.put(i, j, s);
        }
        double big = 0;
        int imax = j; // a column of zeros keeps its own row
        for (int i = j; i <= n; ++i) {
            double s = a.get(i, j);
            for (int k = 1; k <= j - 1; ++k)
                s -= a.get(i, k) * a.get(k, j);
            // In column 1 the sum is empty, so the element is already correct and is not written
            // back.
            if (j > 1)
                a.put(i, j, s);
            // The pivot is chosen by magnitude relative to its row's scale: 3 in a row whose
            // largest is 6 gives 0.5 and loses to 1 in a row whose largest is 1, which gives 1.
            const double t = scale[static_cast<size_t>(i - 1)] * std::fabs(s);
            if (t > big) {
                big = t;
                imax = i;
            }
        }
        // Whole rows are swapped, including the L part already computed, and every swap flips d.
        if (imax != j) {
            for (int k = 1; k <= n; ++k) {
                const double t = a.get(imax, k);
                a.put(imax, k, a.get(j, k));
                a.put(j, k, t);
            }
            d = -d;
            // Row imax now holds the old row j, so it takes row j's scale; later columns read only
            // rows below j, so row j's slot is not needed again.
            scale[static_cast<size_t>(imax - 1)] = scale[static_cast<size_t>(j - 1)];
        }
        // index is written through the checked Puti, so it needs at least n elements.
        index.Puti(j, imax);
        if (j < n) {
            // A zero pivot becomes 1e-20 so the division goes on; an exactly singular matrix then
            // gives huge factors rather than an error here.
            if (a.get(j, j) == 0)
                a.put(j, j, 1e-20);
            const double r = 1 / a.get(j, j);
            for (int i = j + 1; i <= n; ++i)
                a.put(i, j, a.get(i, j) * r);
        }
        columns.column(j);
    }
    // The last column is never divided, so its pivot gets the same replacement here.
    if (a.get(n, n) == 0)
        a.put(n, n, 1e-20);
    // An overflow in the elimination leaves infinities or NaNs in the factors;
    // they must not reach a solution.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            if (!std::isfinite(a.get(i, j)))
                throw EvekException("LUDCMP: Problem in calculation - floating-point overflow");
}

struct CheckedVect {
    TVect& v;
    double get(int i) const { return v.geti(i); }
    void put(int i, double x) const { v.Puti(i, x); }
};

struct RawVect {
    double* p;
    double get(int i) const { return p[i - 1]; }
    void put(int i, double x) const { p[i - 1] = x; }
};

template <class Acc, class Vec> void lubksbImpl(const Acc& a, int n, const TiVect& index, const Vec& b)
{
    // first is the first row whose right-hand side is nonzero; until then the forward sums are
    // skipped, since they would only subtract zeros.
    int first = 0;
    for (int i = 1; i <= n; ++i) {
        // The permutation from LUDCMP is undone as the pass goes: b(p) is taken and b(i) moves
        // into its place.
        const int p = index.geti(i);
        double s = b.get(p);
        b.put(p, b.get(i));
        if (first != 0) {
            for (int j = first; j <= i - 1; ++j)
                s -= a.get(i, j) * b.get(j);
        } else if (s != 0) {
            first = i;
        }
        b.put(i, s);
    }
    for (int i = n; i >= 1; --i) {
        double s = b.get(i);
        for (int j = i + 1; j <= n; ++j)
            s -= a.get(i, j) * b.get(j);
        const double aii = a.get(i, i);
        // A zero diagonal or an infinite quotient raises an error rather than storing an unusable
        // value in b.
        if (aii == 0)
            throw EvekException("Error in lubksb: matrix singular, unable to invert.");
        const double x = s / aii;
        if (!std::isfinite(x))
            throw EvekException("Error in lubksb: floating-point overflow, the system is nearly singular.");
        b.put(i, x);
    }
}

} // namespace

void LUDCMP(Tmatrix& a, int n, TiVect& index, double& d, TProgress* progress, const std::string& what)
{
    if (fullAndLarge(a, n))
        ludcmp(FullAccess {a.fullData(), a.nCols()}, n, index, d, progress, what);
    else
        ludcmp(CheckedAccess {a}, n, index, d, progress, what);
}

void lubksb(const Tmatrix& a, int n, const TiVect& index, TVect& b)
{
    // The raw path needs index and b to hold n elements and every index entry in 1..n, because
    // RawVect indexes b by those entries unchecked; otherwise the checked path raises the bounds
    // error.
    bool fast = fullAndLarge(a, n) && index.n() >= n && b.n() >= n;
    for (int i = 1; fast && i <= n; ++i)
        fast = index.raw()[i - 1] >= 1 && index.raw()[i - 1] <= n;
    if (fast)
        lubksbImpl(FullReader {a.fullData(), a.nCols()}, n, index, RawVect {b.raw()});
    else
        lubksbImpl(CheckedReader {a}, n, index, CheckedVect {b});
}

void MatMultABt(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C)
{
    if (A.nCols() != B.nCols())
        throw EvekException("Matrix operation (A*Bt) not defined");
    // An existing C is reused as it is: its size is not checked here, so a C smaller than A's rows
    // by B's rows raises a bounds error in Putij, and cells beyond that range keep their values.
    if (!C)
        C = std::make_unique<Tmatrix>("A*Bt=C", Tkind::Rectangular, A.nRows(), B.nRows());
    const int nr = static_cast<int>(A.nRows());
    const int nc = static_cast<int>(B.nRows());
    const int nk = static_cast<int>(A.nCols());
    // C(i, j) is row i of A dotted with row j of B; A 3 by 4 and B 2 by 4 give C 3 by 2.
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            double sum = 0;
            for (int k = 1; k <= nk; ++k)
                sum += A.Getij(i, k) * B.Getij(j, k);
            C->Putij(i, j, sum);
        }
    }
}

} // namespace vek
