/*
 * Runs a principal component analysis of 2-D shape variation. ComputeShapeVariation maps each
 * aligned specimen into tangent coordinates about the consensus scaled to unit size, and centres
 * them. It takes the components from a Householder QR of that matrix or its transpose, followed by
 * an SVD of the small triangular factor. The returned TShapeVariation holds consensus, mean,
 * loadings, scores and eigenvalues. The other functions read these back to build shapes along a
 * component or at a group's mean score, and ShapeInConsensusFrame carries such a unit-frame shape
 * onto a consensus of any position and size.
 */
#include "numerics/shapevariation.h"

#include "model/exception.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/svd.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vek {

namespace {

const char* const kNoVariation = "All specimens have the same shape: there is no variation to analyse.";

std::string specimenText(int number) { return "Specimen " + std::to_string(number); }

void checkPlane(const TSpecimen& s)
{
    // A missing xy array is refused along with 3-D data, so later code reads xy() without testing
    // it.
    if (s.nDims() != 2 || !s.xy())
        throw EvekException("The data have 3-D landmarks; shape variation works on 2-D landmarks only.");
}

// The landmarks of s, less their centroid, as x1 y1 x2 y2 ...
void centred(const TSpecimen& s, double* out)
{
    // k must be positive, or the means divide by zero. Example: (0, 0), (2, 0), (1, 3) have mean
    // (1, 1) and give −1 −1 1 −1 0 2.
    const unsigned k = s.nLM();
    const Tcoords* p = s.xy()->raw();
    double mx = 0, my = 0;
    for (unsigned i = 0; i < k; ++i) {
        mx += p[i][0];
        my += p[i][1];
    }
    mx /= k;
    my /= k;
    for (unsigned i = 0; i < k; ++i) {
        out[2 * i] = p[i][0] - mx;
        out[2 * i + 1] = p[i][1] - my;
    }
}

// Householder QR of the m x q matrix a (row-major, m >= q), in place: R in
// the upper triangle, each reflector I - tau v v^T below the diagonal (v(j)
// = 1 is not stored). Row by row, so that the long dimension streams.
void householderQR(std::vector<double>& a, int m, int q, std::vector<double>& tau)
{
    // tau(j) stays 0 for a column that needs no reflection, which applyQ skips as the identity.
    tau.assign(static_cast<size_t>(q), 0.0);
    std::vector<double> w(static_cast<size_t>(q));
    auto at = [&a, q](int i, int j) -> double& { return a[static_cast<size_t>(i) * q + static_cast<size_t>(j)]; };
    for (int j = 0; j < q; ++j) {
        double ss = 0;
        for (int i = j + 1; i < m; ++i)
            ss += at(i, j) * at(i, j);
        const double alpha = at(j, j);
        if (ss == 0)
            continue; // already triangular in this column: H = I
        // beta takes the sign opposite to alpha so that alpha − beta adds magnitudes instead of
        // cancelling. Example: column (3, 4) gives beta = −5, v = (1, 0.5) after scaling by 1/8,
        // tau = 1.6, and (I − 1.6·v·vᵀ)(3, 4) = (−5, 0).
        const double beta = -std::copysign(std::sqrt(alpha * alpha + ss), alpha);
        const double scale = 1 / (alpha - beta);
        for (int i = j + 1; i < m; ++i)
            at(i, j) *= scale;
        tau[static_cast<size_t>(j)] = (beta - alpha) / beta;
        at(j, j) = beta;
        // The columns right of j: a := a - tau v (v^T a).
        std::fill(w.begin() + j + 1, w.end(), 0.0);
        // w(c) = Σ v(i)·a(i, c) is built a row at a time, then each row loses tau·v(i)·w(c);
        // columns 0 to j are not touched, so R and the stored vectors stay intact.
        for (int i = j; i < m; ++i) {
            const double vi = i == j ? 1.0 : at(i, j);
            const double* row = &at(i, 0);
            for (int c = j + 1; c < q; ++c)
                w[static_cast<size_t>(c)] += vi * row[c];
        }
        const double t = tau[static_cast<size_t>(j)];
        for (int i = j; i < m; ++i) {
            const double vi = t * (i == j ? 1.0 : at(i, j));
            double* row = &at(i, 0);
            for (int c = j + 1; c < q; ++c)
                row[c] -= vi * w[static_cast<size_t>(c)];
        }
    }
}

// b := Q b for the m x r matrix b (row-major), Q the product of the
// reflectors householderQR left in a.
void applyQ(const std::vector<double>& a, int m, int q, const std::vector<double>& tau, std::vector<double>& b, int r)
{
    std::vector<double> w(static_cast<size_t>(r));
    auto v = [&a, q](int i, int j) { return a[static_cast<size_t>(i) * q + static_cast<size_t>(j)]; };
    // Q is H0·H1···H(q−1), so Q·b applies the reflectors from the last back to the first; b needs
    // m rows, and reflector j touches rows j to m − 1 only.
    for (int j = q - 1; j >= 0; --j) {
        const double t = tau[static_cast<size_t>(j)];
        if (t == 0)
            continue;
        std::fill(w.begin(), w.end(), 0.0);
        for (int i = j; i < m; ++i) {
            const double vi = i == j ? 1.0 : v(i, j);
            const double* row = &b[static_cast<size_t>(i) * r];
            for (int c = 0; c < r; ++c)
                w[static_cast<size_t>(c)] += vi * row[c];
        }
        for (int i = j; i < m; ++i) {
            const double vi = t * (i == j ? 1.0 : v(i, j));
            double* row = &b[static_cast<size_t>(i) * r];
            for (int c = 0; c < r; ++c)
                row[c] -= vi * w[static_cast<size_t>(c)];
        }
    }
}

} // namespace

double TShapeVariation::StdDev(int component) const
{
    // component is 1-based, from 1 to Components().
    if (component < 1 || component > Components())
        ThrowBounds("TShapeVariation.StdDev", component);
    return std::sqrt(Eigenvalues[static_cast<size_t>(component - 1)]);
}

TShapeVariation ComputeShapeVariation(const TdataList& aligned, const TSpecimen& consensus)
{
    const int n = aligned.Count();
    // Every configuration must be 2-D; then at least two specimens are needed, as the variance
    // divides by n − 1.
    checkPlane(consensus);
    for (const auto& s : aligned)
        checkPlane(*s);
    if (n < 2)
        throw EvekException("Shape variation needs two specimens at least.");
    const int k = static_cast<int>(consensus.nLM());
    for (int i = 0; i < n; ++i)
        if (static_cast<int>(aligned[i].nLM()) != k)
            throw EvekException(specimenText(i + 1) + " has " + std::to_string(aligned[i].nLM())
                + " landmarks; the consensus has " + std::to_string(k) + ".");
    const int p = 2 * k;

    TShapeVariation pca;
    pca.nSpecimens = n;
    pca.nLM = k;
    std::vector<double>& c = pca.Consensus;
    c.resize(static_cast<size_t>(p));
    if (k > 0)
        centred(consensus, c.data());
    // The consensus is kept centred at unit centroid size; with k = 0 it is empty, cc = 0 and the
    // coincident-landmarks error is raised.
    double cc = 0;
    for (double x : c)
        cc += x * x;
    if (!std::isfinite(cc))
        throw EvekException("The coordinates of the consensus configuration are not all numbers.");
    if (!(cc > 0))
        throw EvekException("The landmarks of the consensus configuration all lie at the same position.");
    const double csize = std::sqrt(cc);
    for (double& x : c)
        x /= csize;
    // Two landmarks have one shape only; three have a triangle's two
    // dimensions of shape.
    if (p - 4 <= 0)
        throw EvekException(kNoVariation);

    // The tangent coordinates, one specimen per row, then centred.
    const size_t np = static_cast<size_t>(n) * static_cast<size_t>(p);
    std::vector<double> T(np);
    for (int i = 0; i < n; ++i) {
        double* t = &T[static_cast<size_t>(i) * static_cast<size_t>(p)];
        centred(aligned[i], t);
        // along = t·c; t then becomes t/along − c, the specimen scaled so its part along c is
        // exactly c, less c. Example with c = (1, 0), t = (0.8, 0.6): along = 0.8 and t = (0,
        // 0.75).
        double along = 0;
        for (int j = 0; j < p; ++j)
            along += t[j] * c[static_cast<size_t>(j)];
        bool finite = std::isfinite(along);
        for (int j = 0; j < p && finite; ++j)
            finite = std::isfinite(t[j]);
        if (!finite)
            throw EvekException("The coordinates of specimen " + std::to_string(i + 1) + " are not all numbers.");
        // along ≤ 0 would divide by zero or flip the specimen, so it is refused.
        if (!(along > 0))
            throw EvekException(specimenText(i + 1) + " is not superimposed on the consensus configuration.");
        for (int j = 0; j < p; ++j)
            t[j] = (t[j] - along * c[static_cast<size_t>(j)]) / along;
    }
    // The column means are kept in Mean, since scores are of the centred rows and shapes are
    // rebuilt by adding it back.
    pca.Mean.assign(static_cast<size_t>(p), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j)
            pca.Mean[static_cast<size_t>(j)] += T[static_cast<size_t>(i) * p + static_cast<size_t>(j)];
    for (double& x : pca.Mean)
        x /= n;
    // allSame needs exact zeros; tiny differences pass here and meet the ZeroSdAbsolute test on
    // the first singular value.
    bool allSame = true;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) {
            double& x = T[static_cast<size_t>(i) * p + static_cast<size_t>(j)];
            x -= pca.Mean[static_cast<size_t>(j)];
            allSame = allSame && x == 0;
        }
    if (allSame)
        throw EvekException(kNoVariation);

    // The SVD of the centred matrix through its QR: of T itself when there
    // are at least as many specimens as coordinates, else of its transpose.
    const bool tall = n >= p;
    // q = min(n, p), so R is q×q in both cases and T and R share their singular values.
    const int m = tall ? n : p;
    const int q = tall ? p : n;
    std::vector<double> D;
    if (tall) {
        D = T;
    } else {
        D.resize(np);
        // Tᵀ is stored row-major p×n, with entry (j, i) at j·n + i.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < p; ++j)
                D[static_cast<size_t>(j) * n + static_cast<size_t>(i)]
                    = T[static_cast<size_t>(i) * p + static_cast<size_t>(j)];
    }
    std::vector<double> tau;
    householderQR(D, m, q, tau);
    // Only the upper triangle is copied; the reflectors stay below it in D for applyQ.
    auto R = std::make_unique<Tmatrix>("R", Tkind::Rectangular, static_cast<unsigned>(q), static_cast<unsigned>(q));
    for (int i = 0; i < q; ++i)
        for (int j = i; j < q; ++j)
            R->Putij(i + 1, j + 1, D[static_cast<size_t>(i) * q + static_cast<size_t>(j)]);
    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> V;
    SVDecompose(R, q, q, w, V);

    // Singular values divided by √(n − 1) are the component standard deviations.
    const double dof = n - 1;
    const double sd1 = w->geti(1) / std::sqrt(dof);
    if (!(sd1 > ZeroSdAbsolute))
        throw EvekException(kNoVariation);
    // At most n − 1 components remain after centring, p − 4 shape dimensions and q singular
    // values. r counts from the first value and stops at the first not above ZeroSdRelative times
    // the first, so values after it are not examined.
    const int most = std::min({n - 1, p - 4, q});
    int r = 0;
    while (r < most && w->geti(r + 1) / std::sqrt(dof) > ZeroSdRelative * sd1)
        ++r;

    // The loadings: right singular vectors of T, which are V for T itself
    // and Q U for its transpose.
    std::vector<double> L(static_cast<size_t>(p) * static_cast<size_t>(r), 0.0);
    if (tall) {
        for (int i = 0; i < p; ++i)
            for (int j = 0; j < r; ++j)
                L[static_cast<size_t>(i) * r + static_cast<size_t>(j)] = V->Getij(i + 1, j + 1);
    } else {
        // Only q rows are filled but L has p: the zero rows below make it [U; 0], the m-row matrix
        // that applyQ turns into Q·U.
        for (int i = 0; i < q; ++i)
            for (int j = 0; j < r; ++j)
                L[static_cast<size_t>(i) * r + static_cast<size_t>(j)] = R->Getij(i + 1, j + 1);
        applyQ(D, m, q, tau, L, r);
    }
    // Each component turned so that its largest loading is positive.
    for (int j = 0; j < r; ++j) {
        // The first index of largest magnitude wins a tie; a whole column may change sign and stay
        // a singular vector, and the scores below follow it.
        int at = 0;
        for (int i = 1; i < p; ++i)
            if (std::fabs(L[static_cast<size_t>(i) * r + static_cast<size_t>(j)])
                > std::fabs(L[static_cast<size_t>(at) * r + static_cast<size_t>(j)]))
                at = i;
        if (L[static_cast<size_t>(at) * r + static_cast<size_t>(j)] < 0)
            for (int i = 0; i < p; ++i)
                L[static_cast<size_t>(i) * r + static_cast<size_t>(j)]
                    = -L[static_cast<size_t>(i) * r + static_cast<size_t>(j)];
    }

    pca.Loadings
        = std::make_unique<Tmatrix>("Loadings", Tkind::Rectangular, static_cast<unsigned>(p), static_cast<unsigned>(r));
    // L is row-major p×r and is copied in that order.
    std::copy(L.begin(), L.end(), pca.Loadings->fullData());
    pca.Scores
        = std::make_unique<Tmatrix>("Scores", Tkind::Rectangular, static_cast<unsigned>(n), static_cast<unsigned>(r));
    double* scores = pca.Scores->fullData();
    std::vector<double> row(static_cast<size_t>(r));
    // Scores = T·L: each centred tangent row times the loadings, giving an n×r matrix.
    for (int i = 0; i < n; ++i) {
        std::fill(row.begin(), row.end(), 0.0);
        const double* t = &T[static_cast<size_t>(i) * p];
        for (int j = 0; j < p; ++j) {
            const double tj = t[j];
            const double* l = &L[static_cast<size_t>(j) * r];
            for (int h = 0; h < r; ++h)
                row[static_cast<size_t>(h)] += tj * l[h];
        }
        std::copy(row.begin(), row.end(), scores + static_cast<size_t>(i) * r);
    }

    // Eigenvalues are s²/(n − 1). Percent and Cumulative are shares of the r kept components only,
    // so the last Cumulative is 100 up to rounding; eigenvalues 3 and 1 give 75, 25 and 75, 100.
    double total = 0;
    for (int j = 1; j <= r; ++j) {
        const double s = w->geti(j);
        pca.Eigenvalues.push_back(s * s / dof);
        total += pca.Eigenvalues.back();
    }
    double sum = 0;
    for (double e : pca.Eigenvalues) {
        sum += e;
        pca.Percent.push_back(100 * e / total);
        pca.Cumulative.push_back(100 * sum / total);
    }
    return pca;
}

std::unique_ptr<TSpecimen> ShapeAlongComponent(const TShapeVariation& pca, int component, double sds)
{
    // StdDev checks component. The result lies in the unit consensus frame: with sds = 2 and a
    // standard deviation of 0.01, each coordinate moves 0.02 times its loading.
    const double step = sds * pca.StdDev(component);
    std::vector<Tcoords> points(static_cast<size_t>(pca.nLM));
    for (int i = 0; i < pca.nLM; ++i)
        for (int d = 0; d < 2; ++d)
            points[static_cast<size_t>(i)][static_cast<size_t>(d)]
                = pca.Consensus[static_cast<size_t>(2 * i + d)] + step * pca.Loading(2 * i + d + 1, component);
    auto s = TSpecimen::fromPoints(std::move(points));
    s->Centroids();
    s->MinMax();
    return s;
}

std::vector<double> GroupMeanScores(const TShapeVariation& pca, const std::vector<int>& members)
{
    // members are 0-based specimen indices, read through Score at i + 1; a repeated index counts
    // each time, in both the sum and the divisor.
    if (members.empty())
        throw EvekException("A group without specimens has no mean.");
    std::vector<double> mean(static_cast<size_t>(pca.Components()), 0.0);
    for (int i : members)
        for (int j = 1; j <= pca.Components(); ++j)
            mean[static_cast<size_t>(j - 1)] += pca.Score(i + 1, j);
    for (double& x : mean)
        x /= static_cast<double>(members.size());
    return mean;
}

std::unique_ptr<TSpecimen> GroupMeanShape(const TShapeVariation& pca, const std::vector<int>& members)
{
    const std::vector<double> scores = GroupMeanScores(pca, members);
    std::vector<Tcoords> points(static_cast<size_t>(pca.nLM));
    for (int i = 0; i < pca.nLM; ++i)
        for (int d = 0; d < 2; ++d) {
            const int j = 2 * i + d;
            // Mean is added back because the scores are of centred tangent coordinates; the point
            // is consensus + mean + Σ score·loading over the kept components.
            double x = pca.Mean[static_cast<size_t>(j)];
            for (int h = 1; h <= pca.Components(); ++h)
                x += scores[static_cast<size_t>(h - 1)] * pca.Loading(j + 1, h);
            points[static_cast<size_t>(i)][static_cast<size_t>(d)] = pca.Consensus[static_cast<size_t>(j)] + x;
        }
    auto s = TSpecimen::fromPoints(std::move(points));
    s->Centroids();
    s->MinMax();
    return s;
}

std::unique_ptr<TSpecimen> ShapeInConsensusFrame(
    const TShapeVariation& pca, const TSpecimen& consensusPlaced, const TSpecimen& shape)
{
    checkPlane(consensusPlaced);
    checkPlane(shape);
    const int k = pca.nLM;
    // The shape, the placed consensus and the analysis must agree in landmark count.
    if (static_cast<int>(consensusPlaced.nLM()) != k || static_cast<int>(shape.nLM()) != k)
        throw EvekException("The shape has " + std::to_string(shape.nLM()) + " landmarks and the consensus "
            + std::to_string(consensusPlaced.nLM()) + "; the analysis has " + std::to_string(k) + ".");
    std::vector<double> placed(static_cast<size_t>(2 * k));
    centred(consensusPlaced, placed.data());
    double ss = 0;
    for (double x : placed)
        ss += x * x;
    // size is the centroid size of the placed consensus. Each landmark of shape is an offset from
    // the unit consensus, scaled by size and added to the placed landmark, with no rotation: size
    // 50 and an offset of 0.01 move it 0.5.
    const double size = std::sqrt(ss);
    const Tcoords* from = consensusPlaced.xy()->raw();
    const Tcoords* to = shape.xy()->raw();
    std::vector<Tcoords> points(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i)
        for (int d = 0; d < 2; ++d) {
            const size_t j = static_cast<size_t>(2 * i + d);
            points[static_cast<size_t>(i)][static_cast<size_t>(d)]
                = from[i][static_cast<size_t>(d)] + size * (to[i][static_cast<size_t>(d)] - pca.Consensus[j]);
        }
    auto s = TSpecimen::fromPoints(std::move(points));
    s->Centroids();
    s->MinMax();
    return s;
}

} // namespace vek
