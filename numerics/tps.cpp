#include "numerics/tps.h"

#include "model/exception.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"

#include <cmath>

namespace vek {

namespace {

const char* const kColinear = "Problem in computing bending energy matrix,\nco-linear landmarks?";

// How far landmarks are from lying on one line, relative to their spread:
// the root-mean-square distance from their main axis over that along it (0
// on a line, 1 for a round cloud), from the points themselves so that no
// difference of large sums cancels.
double Thickness(const TSpecimen& s)
{
    const unsigned n = s.nLM();
    if (n < 3)
        return 0;
    double mx = 0, my = 0;
    for (unsigned i = 1; i <= n; ++i) {
        mx += s.GetXY(i)[0];
        my += s.GetXY(i)[1];
    }
    mx /= n;
    my /= n;
    double a = 0, b = 0, c = 0;
    for (unsigned i = 1; i <= n; ++i) {
        const double dx = s.GetXY(i)[0] - mx, dy = s.GetXY(i)[1] - my;
        a += dx * dx;
        b += dx * dy;
        c += dy * dy;
    }
    const double angle = 0.5 * std::atan2(2 * b, a - c);
    const double u = std::cos(angle), v = std::sin(angle);
    double along = 0, across = 0;
    for (unsigned i = 1; i <= n; ++i) {
        const double dx = s.GetXY(i)[0] - mx, dy = s.GetXY(i)[1] - my;
        along += (dx * u + dy * v) * (dx * u + dy * v);
        across += (dy * u - dx * v) * (dy * u - dx * v);
    }
    return along > 0 ? std::sqrt(across / along) : 0;
}

// The condition number of the spline system of landmarks centred and scaled
// to unit spread grows as 1 / thickness^2: 1e10 at this thickness, where its
// coefficients keep fewer than six right digits and the map across the
// landmarks' line is made by their rounding (an unwarped image in stripes).
// The thinnest real configurations are some 1e-2 thick.
constexpr double kThinnest = 1e-5;

} // namespace

void ComputeLMatrix(
    const TSpecimen& Source, std::unique_ptr<Tmatrix>& L, std::unique_ptr<TiVect>& Index, TProgress* progress)
{
    const int n = static_cast<int>(Source.nLM());
    if (!L)
        L = std::make_unique<Tmatrix>(
            "L matrix", Tkind::Rectangular, static_cast<unsigned>(n + 3), static_cast<unsigned>(n + 3));
    if (!Index)
        Index = std::make_unique<TiVect>(n + 3);
    Tmatrix& l = *L;

    for (int i = n + 1; i <= n + 3; ++i)
        for (int j = n + 1; j <= n + 3; ++j)
            l.Putij(i, j, 0);
    for (int i = 1; i <= n; ++i) {
        const Tcoords pi = Source.GetXY(static_cast<unsigned>(i));
        for (int j = i; j <= n; ++j) {
            if (j == i) {
                l.Putij(i, i, 0);
                continue;
            }
            const Tcoords pj = Source.GetXY(static_cast<unsigned>(j));
            const double dx = pi[0] - pj[0];
            const double dy = pi[1] - pj[1];
            const double d = dx * dx + dy * dy;
            if (d <= 0)
                throw EvekException(
                    "Landmarks " + std::to_string(i) + " and " + std::to_string(j) + " are identical in position.");
            const double u = d * std::log(d);
            if (!std::isfinite(u))
                throw EvekException("Problem in computing bending energy matrix,\n"
                                    "floating-point overflow: the coordinates are too large.");
            l.Putij(i, j, u);
            l.Putij(j, i, u);
        }
        l.Putij(i, n + 1, 1);
        l.Putij(n + 1, i, 1);
        l.Putij(i, n + 2, pi[0]);
        l.Putij(n + 2, i, pi[0]);
        l.Putij(i, n + 3, pi[1]);
        l.Putij(n + 3, i, pi[1]);
    }

    // Too short an index is the caller's fault, not a property of the
    // landmarks, so it is not reported as one.
    if (Index->n() < n + 3)
        ThrowBounds("TiVect.puti", Index->n() + 1);
    // Landmarks on a line make L singular; rounding leaves it a pivot that
    // is tiny but not zero, so the factoring alone would not tell.
    if (!(Thickness(Source) >= kThinnest))
        throw EvekException(kColinear);
    double parity = 0;
    try {
        LUDCMP(l, n + 3, *Index, parity, progress, "Setting up the spline of " + std::to_string(n) + " landmarks");
    } catch (const EvekStopped&) {
        throw; // a stop is no fault of the landmarks
    } catch (const EvekException&) {
        throw EvekException(kColinear);
    }
}

void SplineCoefficients(const TSpecimen& Target, const Tmatrix& L, const TiVect& Index, Txy& W)
{
    const int n = static_cast<int>(Target.nLM());
    TVect b(n + 3);
    for (int c = 1; c <= 2; ++c) {
        for (int j = 1; j <= n; ++j)
            b.Puti(j, Target.GetXY(static_cast<unsigned>(j))[static_cast<size_t>(c - 1)]);
        b.Puti(n + 1, 0);
        b.Puti(n + 2, 0);
        b.Puti(n + 3, 0);
        lubksb(L, n + 3, Index, b);
        for (int j = 1; j <= n + 3; ++j)
            W.Putij(j, c, b.geti(j));
    }
}

void EvaluateSpline(const TSpecimen& Source, const Txy* W, const Tcoords& point, Tcoords& out)
{
    if (!W)
        return;
    const int n = static_cast<int>(Source.nLM());
    if (n > 0 && !Source.xy())
        ThrowBounds("TSpecimen.getXY", 1);
    if (W->n() < n + 3)
        ThrowBounds("TXY.get", W->n() + 1, 1);

    // Both outputs share each landmark's distance and logarithm; each sum
    // still adds its terms in landmark order.
    const Tcoords* p = n > 0 ? Source.xy()->raw() : nullptr;
    const Tcoords* w = W->raw();
    const double x = point[0];
    const double y = point[1];
    double s1 = (w[n][0] + w[n + 1][0] * x) + w[n + 2][0] * y;
    double s2 = (w[n][1] + w[n + 1][1] * x) + w[n + 2][1] * y;
    for (int j = 0; j < n; ++j) {
        const double dx = p[j][0] - x;
        const double dy = p[j][1] - y;
        const double d = dx * dx + dy * dy;
        if (d > 0) {
            const double ld = std::log(d);
            s1 += (w[j][0] * d) * ld;
            s2 += (w[j][1] * d) * ld;
        }
    }
    if (!std::isfinite(s1) || !std::isfinite(s2))
        throw EvekException("Thin-plate spline: floating-point overflow in the evaluation.");
    out = {s1, s2};
}

} // namespace vek
