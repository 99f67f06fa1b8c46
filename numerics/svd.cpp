/*
 * Computes the singular value decomposition A = U diag(w) V^T of an m x n matrix through the
 * 1-based Getij and Putij accessors, overwriting A with U. SVDecompose reduces A to upper
 * bidiagonal form by alternating column and row Householder reflections. It then builds V and U
 * from the stored reflection vectors and diagonalises the bidiagonal by implicitly shifted QR
 * sweeps, making each converged value non-negative. It refuses non-finite input and output, then
 * passes the result to SortSingularValues. That function orders w decreasingly and permutes the
 * columns of U and V to match, through an index vector sorted by HeapSortDescending.
 */
#include "numerics/svd.h"

#include "model/exception.h"
#include "model/vectors.h"
#include "numerics/matrix.h"

#include <algorithm>
#include <cmath>

namespace vek {

namespace {

// Returns |a| carrying the sign of b, a zero b counting as positive.
double Sgn(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

double Max(double a, double b) { return a > b ? a : b; }

// sqrt(a^2 + b^2) without overflow in the squares.
double Hyp(double a, double b)
{
    // Divides by the larger magnitude so only a ratio of at most 1 is squared: 3e200 and 4e200
    // give r = 0.75 and 5e200, where squaring would overflow. Both zero return 0 rather than 0/0.
    const double u = std::fabs(a);
    const double t = std::fabs(b);
    if (u > t) {
        const double r = t / u;
        return u * std::sqrt(r * r + 1);
    }
    if (t == 0)
        return 0;
    const double r = u / t;
    return t * std::sqrt(r * r + 1);
}

} // namespace

void SVDecompose(
    std::unique_ptr<Tmatrix>& A, int m, int n, std::unique_ptr<TVect>& w, std::unique_ptr<Tmatrix>& V, int maxSweeps)
{
    // A must exist; w and V are created with n elements and n x n when null, and are otherwise
    // used as they are.
    if (!A)
        throw EvekException("SVDecompose: there is no matrix to decompose.");
    if (!w)
        w = std::make_unique<TVect>(n);
    if (!V)
        V = std::make_unique<Tmatrix>(
            "Right", Tkind::Rectangular, static_cast<unsigned>(std::max(n, 0)), static_cast<unsigned>(std::max(n, 0)));
    {
        Tmatrix& U = *A;
        Tmatrix& v = *V;
        TVect& W = *w;
        // e holds the superdiagonal, e(i) coupling w(i-1) and w(i). e(1) becomes 0 on the first
        // pass, since scale and g both start at 0, and that stops the split search of the QR phase
        // at l = 1.
        TVect e(n);
        auto a = [&U](int i, int j) { return U.Getij(i, j); };
        auto seta = [&U](int i, int j, double x) { U.Putij(i, j, x); };

        // Infinities or NaNs on entry would defeat the negligibility tests.
        for (int i = 1; i <= std::min(m, static_cast<int>(U.nRows())); ++i)
            for (int j = 1; j <= std::min(n, static_cast<int>(U.nCols())); ++j)
                if (!std::isfinite(a(i, j)))
                    throw EvekException("SVDecompose: floating-point overflow or invalid operation");

        // norm ends as the largest |w(i)| + |e(i)|; an element counts as negligible once adding it
        // to norm leaves norm unchanged.
        double g = 0, scale = 0, norm = 0;
        double s = 0, f = 0, h = 0;
        int l = 1;

        // Householder reduction to upper bidiagonal form.
        for (int i = 1; i <= n; ++i) {
            l = i + 1;
            // The row reflection of the previous pass left its result in scale * g, which becomes
            // this superdiagonal element.
            e.Puti(i, scale * g);
            g = 0;
            s = 0;
            scale = 0;
            if (i <= m) {
                // scale is the column's L1 norm from the diagonal down, divided out before
                // squaring so s neither overflows nor underflows. A column that is already zero
                // gets no reflection, and w(i) = 0.
                for (int k = i; k <= m; ++k)
                    scale += std::fabs(a(k, i));
                if (scale != 0) {
                    for (int k = i; k <= m; ++k) {
                        seta(k, i, a(k, i) / scale);
                        s += a(k, i) * a(k, i);
                    }
                    f = a(i, i);
                    // g takes the sign opposite to f so that f - g adds magnitudes instead of
                    // cancelling; h = f g - s is the reflection's normaliser.
                    g = -Sgn(std::sqrt(s), f);
                    h = f * g - s;
                    seta(i, i, f - g);
                    for (int j = l; j <= n; ++j) {
                        s = 0;
                        for (int k = i; k <= m; ++k)
                            s += a(k, i) * a(k, j);
                        f = s / h;
                        for (int k = i; k <= m; ++k)
                            seta(k, j, a(k, j) + f * a(k, i));
                    }
                    // The reflection vector stays in column i, rescaled, for the left
                    // accumulation.
                    for (int k = i; k <= m; ++k)
                        seta(k, i, scale * a(k, i));
                }
            }
            W.Puti(i, scale * g);
            g = 0;
            s = 0;
            scale = 0;
            // The row reflection zeroes row i beyond the superdiagonal and is skipped for the last
            // column.
            if (i <= m && i != n) {
                for (int k = l; k <= n; ++k)
                    scale += std::fabs(a(i, k));
                if (scale != 0) {
                    for (int k = l; k <= n; ++k) {
                        seta(i, k, a(i, k) / scale);
                        s += a(i, k) * a(i, k);
                    }
                    f = a(i, l);
                    g = -Sgn(std::sqrt(s), f);
                    h = f * g - s;
                    seta(i, l, f - g);
                    // e(l..n) serves as scratch for the scaled vector here; e(l) gets its true
                    // value at the start of the next pass.
                    for (int k = l; k <= n; ++k)
                        e.Puti(k, a(i, k) / h);
                    for (int j = l; j <= m; ++j) {
                        s = 0;
                        for (int k = l; k <= n; ++k)
                            s += a(j, k) * a(i, k);
                        for (int k = l; k <= n; ++k)
                            seta(j, k, a(j, k) + s * e.geti(k));
                    }
                    for (int k = l; k <= n; ++k)
                        seta(i, k, scale * a(i, k));
                }
            }
            norm = Max(norm, std::fabs(W.geti(i)) + std::fabs(e.geti(i)));
        }

        // Accumulation of the right-hand transformations.
        for (int i = n; i >= 1; --i) {
            // Each pass uses g = e(i+1) and l = i+1 left by the pass before: a zero e(i+1) means
            // row i had no reflection, so V keeps only the identity there.
            if (i < n) {
                if (g != 0) {
                    for (int j = l; j <= n; ++j)
                        v.Putij(j, i, (a(i, j) / a(i, l)) / g);
                    for (int j = l; j <= n; ++j) {
                        s = 0;
                        for (int k = l; k <= n; ++k)
                            s += a(i, k) * v.Getij(k, j);
                        for (int k = l; k <= n; ++k)
                            v.Putij(k, j, v.Getij(k, j) + s * v.Getij(k, i));
                    }
                }
                // Clears row and column i of V outside the block already built, before the
                // diagonal is set to 1.
                for (int j = l; j <= n; ++j) {
                    v.Putij(i, j, 0);
                    v.Putij(j, i, 0);
                }
            }
            v.Putij(i, i, 1);
            g = e.geti(i);
            l = i;
        }

        // Accumulation of the left-hand transformations.
        for (int i = std::min(m, n); i >= 1; --i) {
            // U replaces A column by column from the last reflection backwards. A zero w(i) leaves
            // column i zero except for the 1 added on the diagonal.
            l = i + 1;
            g = W.geti(i);
            for (int j = l; j <= n; ++j)
                seta(i, j, 0);
            if (g != 0) {
                g = 1 / g;
                for (int j = l; j <= n; ++j) {
                    s = 0;
                    for (int k = l; k <= m; ++k)
                        s += a(k, i) * a(k, j);
                    f = (s / a(i, i)) * g;
                    for (int k = i; k <= m; ++k)
                        seta(k, j, a(k, j) + f * a(k, i));
                }
                for (int j = i; j <= m; ++j)
                    seta(j, i, a(j, i) * g);
            } else {
                for (int j = i; j <= m; ++j)
                    seta(j, i, 0);
            }
            seta(i, i, a(i, i) + 1);
        }

        // Diagonalisation of the bidiagonal form by implicitly shifted QR.
        for (int k = n; k >= 1; --k) {
            // Works on the last unconverged value k. The scan finds the largest l whose e(l) is
            // negligible, splitting off a block; if w(l-1) is negligible first, e(l) is chased out
            // by the rotations below.
            for (int sweep = 1;; ++sweep) {
                bool cancel = true;
                int q = 0;
                for (l = k; l >= 1; --l) {
                    q = l - 1;
                    if (std::fabs(e.geti(l)) + norm == norm) {
                        cancel = false;
                        break;
                    }
                    if (l > 1 && std::fabs(W.geti(q)) + norm == norm)
                        break;
                }
                if (cancel) {
                    // Givens rotations mix each w(i) into the negligible w(q), annihilating e(l)
                    // to e(k) in turn; they act on columns q and i of U only.
                    double c = 0;
                    s = 1;
                    for (int i = l; i <= k; ++i) {
                        f = s * e.geti(i);
                        e.Puti(i, c * e.geti(i));
                        if (std::fabs(f) + norm == norm)
                            break;
                        g = W.geti(i);
                        h = Hyp(f, g);
                        W.Puti(i, h);
                        h = 1 / h;
                        c = g * h;
                        s = -f * h;
                        for (int j = 1; j <= m; ++j) {
                            const double y = a(j, q);
                            const double z = a(j, i);
                            seta(j, q, y * c + z * s);
                            seta(j, i, z * c - y * s);
                        }
                    }
                }
                double z = W.geti(k);
                if (l == k) {
                    // A negative value is made positive by negating column k of V, which leaves U
                    // diag(w) V^T unchanged.
                    if (z < 0) {
                        W.Puti(k, -z);
                        for (int j = 1; j <= n; ++j)
                            v.Putij(j, k, -v.Getij(j, k));
                    }
                    break;
                }
                // Checked after the convergence test, so that the last sweep
                // allowed still counts when it converges.
                if (sweep > maxSweeps)
                    throw EvekException("SVDecompose: no convergence in " + std::to_string(maxSweeps) + " iterations");
                // The shift comes from the trailing 2 x 2 of the block (w(k-1), e(k-1), e(k),
                // w(k)). f starts the implicit rotation that chases a bulge from l down to k, with
                // alternating right rotations on V and left rotations on U.
                double x = W.geti(l);
                q = k - 1;
                double y = W.geti(q);
                g = e.geti(q);
                h = e.geti(k);
                f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
                g = Hyp(f, 1);
                f = ((x - z) * (x + z) + h * (y / (f + Sgn(g, f)) - h)) / x;
                double c = 1;
                s = 1;
                for (int j = l; j <= q; ++j) {
                    const int i = j + 1;
                    g = e.geti(i);
                    y = W.geti(i);
                    h = s * g;
                    g = c * g;
                    z = Hyp(f, h);
                    e.Puti(j, z);
                    c = f / z;
                    s = h / z;
                    f = x * c + g * s;
                    g = g * c - x * s;
                    h = y * s;
                    y = y * c;
                    for (int jj = 1; jj <= n; ++jj) {
                        x = v.Getij(jj, j);
                        z = v.Getij(jj, i);
                        v.Putij(jj, j, x * c + z * s);
                        v.Putij(jj, i, z * c - x * s);
                    }
                    z = Hyp(f, h);
                    W.Puti(j, z);
                    // A zero z keeps the previous c and s, as any rotation serves then.
                    if (z != 0) {
                        z = 1 / z;
                        c = f * z;
                        s = h * z;
                    }
                    f = c * g + s * y;
                    x = c * y - s * g;
                    for (int jj = 1; jj <= m; ++jj) {
                        y = a(jj, j);
                        z = a(jj, i);
                        seta(jj, j, y * c + z * s);
                        seta(jj, i, z * c - y * s);
                    }
                }
                // The chase leaves e(l) zero, with new e(k) and w(k) for the next convergence
                // test.
                e.Puti(l, 0);
                e.Puti(k, f);
                W.Puti(k, x);
            }
        }

        // An overflow or an invalid operation leaves infinities or NaNs; a
        // rotation built from them would be silently wrong.
        bool finite = true;
        // Covers w, the first m rows of the n columns of U, and all of V.
        for (int i = 1; i <= n; ++i) {
            finite = finite && std::isfinite(W.geti(i));
            for (int j = 1; j <= m; ++j)
                finite = finite && std::isfinite(a(j, i));
            for (int j = 1; j <= n; ++j)
                finite = finite && std::isfinite(v.Getij(j, i));
        }
        if (!finite)
            throw EvekException("SVDecompose: floating-point overflow or invalid operation");
    }
    SortSingularValues(A, m, n, *w, V);
}

void SortSingularValues(std::unique_ptr<Tmatrix>& A, int m, int n, TVect& w, std::unique_ptr<Tmatrix>& V)
{
    // Returns without reallocating when w is already non-increasing, equal neighbours included.
    bool ordered = true;
    for (int i = 1; i <= n - 1 && ordered; ++i)
        ordered = !(w.geti(i + 1) > w.geti(i));
    if (ordered)
        return;
    // index records each sorted value's original column, since the heap sort permutes it alongside
    // w.
    TiVect index(n);
    for (int i = 1; i <= n; ++i)
        index.Puti(i, i);
    HeapSortDescending(w, index, n);
    // The sorted copies replace A and V, destroying the old matrices.
    auto U2 = std::make_unique<Tmatrix>(
        "Left - sorted", Tkind::Rectangular, static_cast<unsigned>(m), static_cast<unsigned>(n));
    auto V2 = std::make_unique<Tmatrix>(
        "Right - sorted", Tkind::Rectangular, static_cast<unsigned>(n), static_cast<unsigned>(n));
    for (int i = 1; i <= n; ++i) {
        const int col = index.geti(i);
        for (int j = 1; j <= m; ++j)
            U2->Putij(j, i, A->Getij(j, col));
        for (int j = 1; j <= n; ++j)
            V2->Putij(j, i, V->Getij(j, col));
    }
    A = std::move(U2);
    V = std::move(V2);
}

void HeapSortDescending(TVect& r, TiVect& t, int n)
{
    if (n < 2)
        return;
    // The heap keeps each parent no greater than its children, so each extraction moves the
    // smallest remaining value to position ir. That leaves r decreasing with t permuted alongside:
    // r = (1, 3, 2), t = (1, 2, 3) ends as r = (3, 2, 1), t = (2, 3, 1). Equal values may change
    // order.
    int l = n / 2 + 1;
    int ir = n;
    for (;;) {
        double x;
        int y;
        // The first phase builds the heap by sifting down from n/2; the second moves the root to
        // the end and shrinks the heap.
        if (l > 1) {
            --l;
            x = r.geti(l);
            y = t.geti(l);
        } else {
            x = r.geti(ir);
            y = t.geti(ir);
            r.Puti(ir, r.geti(1));
            t.Puti(ir, t.geti(1));
            if (ir == 2) {
                r.Puti(1, x);
                t.Puti(1, y);
                return;
            }
            --ir;
        }
        int i = l;
        int j = 2 * l;
        while (j <= ir) {
            // Follows the smaller child, so the smaller value rises toward the root.
            if (j < ir && r.geti(j) > r.geti(j + 1))
                ++j;
            if (x > r.geti(j)) {
                r.Puti(i, r.geti(j));
                t.Puti(i, t.geti(j));
                i = j;
                j = 2 * j;
            } else {
                // Ends the sift once x is no greater than the smaller child.
                j = ir + 1;
            }
        }
        r.Puti(i, x);
        t.Puti(i, y);
    }
}

} // namespace vek
