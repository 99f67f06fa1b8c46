/*
 * Holds one specimen's landmarks, in a planar Txy for two dimensions and a spatial Txyz otherwise,
 * with curves, outlines and texts created only when used. The accessors check 1-based indices
 * against the landmark and curve counts; the arithmetic steps go through coord, which does not
 * check. Centroids sets the centroid and centroid size that Center, Normalize and RestoreOrigScale
 * work from. MinMax widens the box to take in the curves too. SaveOrigScale records the state that
 * RestoreOrigScale later returns to.
 */
#include "model/specimen.h"

#include "model/exception.h"

#include <algorithm>
#include <cmath>

namespace vek {

namespace {
// The same wrap-around test as in the coordinate arrays: true only for 1..n.
inline bool inRange(unsigned i, unsigned n) { return i - 1u < n; }
} // namespace

TSpecimen::TSpecimen(unsigned n, unsigned dims) : FnLM(n), FnDims(dims)
{
    // With no landmarks neither array exists; the checked accessors then raise the bounds error
    // and the loops below do nothing.
    if (n == 0)
        return;
    if (dims == 2)
        Fxy = std::make_unique<Txy>(static_cast<int>(n));
    else
        Fxyz = std::make_unique<Txyz>(static_cast<int>(n));
}

TSpecimen::~TSpecimen() = default;

const TSpecimen::TTexts& TSpecimen::texts() const
{
    // Without texts a shared empty set is returned, so readers need no test.
    static const TTexts none;
    return FTexts ? *FTexts : none;
}

void TSpecimen::setText(std::string TTexts::*field, std::string s)
{
    // An empty string stored into a specimen without texts allocates nothing.
    if (!FTexts) {
        if (s.empty())
            return;
        FTexts = std::make_unique<TTexts>();
    }
    (*FTexts).*field = std::move(s);
}

std::unique_ptr<TSpecimen> TSpecimen::fromPoints(std::vector<Tcoords> points)
{
    // Made with 0 landmarks so that no zeroed array is built, then the points are adopted and the
    // count taken from them.
    auto s = std::make_unique<TSpecimen>(0u, 2u);
    s->FnLM = static_cast<unsigned>(points.size());
    if (s->FnLM > 0)
        s->Fxy = std::make_unique<Txy>(std::move(points));
    return s;
}

std::unique_ptr<TSpecimen> TSpecimen::fromPoints3(std::vector<Tcoords3> points)
{
    auto s = std::make_unique<TSpecimen>(0u, 3u);
    s->FnLM = static_cast<unsigned>(points.size());
    if (s->FnLM > 0)
        s->Fxyz = std::make_unique<Txyz>(std::move(points));
    return s;
}

// The coordinate columns actually stored: two in Fxy, three in Fxyz.
static inline unsigned storedDims(unsigned nDims) { return nDims == 2 ? 2u : 3u; }

double& TSpecimen::coord(unsigned i, unsigned j)
{
    // Unchecked: i and j must be within the landmarks and stored columns, and the array of this
    // dimension must exist.
    return FnDims == 2 ? Fxy->raw()[i - 1][j - 1] : Fxyz->raw()[i - 1][j - 1];
}

double TSpecimen::coord(unsigned i, unsigned j) const
{
    return FnDims == 2 ? Fxy->raw()[i - 1][j - 1] : Fxyz->raw()[i - 1][j - 1];
}

Tcoords TSpecimen::GetXY(unsigned i) const
{
    if (!Fxy || !inRange(i, FnLM))
        ThrowBounds("TSpecimen.getXY", i);
    return Fxy->raw()[i - 1];
}

void TSpecimen::PutXY(unsigned i, const Tcoords& xy)
{
    if (!Fxy || !inRange(i, FnLM))
        ThrowBounds("TSpecimen.putXY", i);
    Fxy->raw()[i - 1] = xy;
}

Tcoords TSpecimen::GetXYc(unsigned i) const
{
    if (!Fxy || !inRange(i, FnLM))
        ThrowBounds("TSpecimen.GetXYc", i);
    const Tcoords& p = Fxy->raw()[i - 1];
    // Coordinates relative to the centroid last computed, e.g. (12, 7) with centroid (10, 5) gives
    // (2, 2).
    return {p[0] - Fcentroid[0], p[1] - Fcentroid[1]};
}

double TSpecimen::getXY3(unsigned i, unsigned j) const
{
    // The column limit is 2 for two dimensions and 3 for three; a dimension of 1 allows only
    // column 1, and any above 3 is capped at 3.
    if (FnLM == 0 || !inRange(i, FnLM) || !inRange(j, std::min(FnDims, storedDims(FnDims))))
        ThrowBounds("TSpecimen.GetXY3", i, j);
    return coord(i, j);
}

void TSpecimen::putXY3(unsigned i, unsigned j, double x)
{
    if (FnLM == 0 || !inRange(i, FnLM) || !inRange(j, std::min(FnDims, storedDims(FnDims))))
        ThrowBounds("TSpecimen.putXY3", i, j);
    coord(i, j) = x;
}

unsigned TSpecimen::GetNcurvesI(unsigned i) const
{
    if (!inRange(i, nCurves()))
        ThrowBounds("TSpecimen.GetNcurves", i);
    return static_cast<unsigned>((*FCurves)[static_cast<int>(i - 1)].n());
}

Txy& TSpecimen::CreateCurve(unsigned nPts) { return AddCurve(std::make_unique<Txy>(static_cast<int>(nPts))); }

Txy& TSpecimen::AddCurve(std::unique_ptr<Txy> curve)
{
    if (!FCurves)
        FCurves = std::make_unique<TxyList>();
    return FCurves->Add(std::move(curve));
}

const Txy& TSpecimen::curve(unsigned i, const char* where, unsigned j) const
{
    if (!inRange(i, nCurves()))
        ThrowBounds(where, i, j);
    const Txy& c = (*FCurves)[static_cast<int>(i - 1)];
    // A curve index out of range and a point index beyond its curve both raise one error naming
    // both.
    if (!inRange(j, static_cast<unsigned>(c.n())))
        ThrowBounds(where, i, j);
    return c;
}

Tcoords TSpecimen::getCXY(unsigned i, unsigned j) const { return curve(i, "TSpecimen.GetCXY", j).raw()[j - 1]; }

void TSpecimen::putCXY(unsigned i, unsigned j, const Tcoords& xy)
{
    // Reuses the checked lookup of getCXY for the store.
    const_cast<Txy&>(curve(i, "TSpecimen.PutCXY", j)).raw()[j - 1] = xy;
}

double TSpecimen::GetCxy3(unsigned i, unsigned j, unsigned k) const
{
    // i is tested first so that the curve is looked up only when it exists; k picks x or y.
    if (!inRange(i, nCurves()) || !inRange(j, static_cast<unsigned>((*FCurves)[static_cast<int>(i - 1)].n()))
        || !inRange(k, 2))
        ThrowBounds("TSpecimen.GetCXY3", i, j, k);
    return (*FCurves)[static_cast<int>(i - 1)].raw()[j - 1][k - 1];
}

void TSpecimen::PutCxy3(unsigned i, unsigned j, unsigned k, double x)
{
    if (!inRange(i, nCurves()) || !inRange(j, static_cast<unsigned>((*FCurves)[static_cast<int>(i - 1)].n()))
        || !inRange(k, 2))
        ThrowBounds("TSpecimen.PutCXY3", i, j, k);
    (*FCurves)[static_cast<int>(i - 1)].raw()[j - 1][k - 1] = x;
}

TOutlineList& TSpecimen::CreateOutlineList()
{
    if (!FOutlineList)
        FOutlineList = std::make_unique<TOutlineList>();
    return *FOutlineList;
}

void TSpecimen::Centroids()
{
    if (FnLM == 0)
        return;
    const unsigned d = storedDims(FnDims);
    for (unsigned j = 1; j <= d; ++j) {
        double s = 0;
        for (unsigned i = 1; i <= FnLM; ++i)
            s += coord(i, j);
        Fcentroid[j - 1] = s / FnLM;
    }
    double S = 0;
    for (unsigned i = 1; i <= FnLM; ++i)
        for (unsigned j = 1; j <= d; ++j) {
            const double dx = coord(i, j) - Fcentroid[j - 1];
            S += dx * dx;
        }
    // Centroid size is the root of the summed squared distances from the centroid; e.g. the square
    // (0,0), (2,0), (2,2), (0,2) has centroid (1, 1), S = 8 and size about 2.83. Below 1e-15, as
    // for coincident landmarks, it is 0, which Normalize and RestoreOrigScale test for.
    FCsize = S > 1e-15 ? std::sqrt(S) : 0.0;
}

void TSpecimen::Center()
{
    if (FnLM == 0)
        return;
    Centroids();
    const unsigned d = storedDims(FnDims);
    for (unsigned i = 1; i <= FnLM; ++i)
        for (unsigned j = 1; j <= d; ++j)
            coord(i, j) -= Fcentroid[j - 1];
    for (unsigned j = 1; j <= d; ++j)
        Fcentroid[j - 1] = 0;
}

void TSpecimen::MinMax()
{
    if (FnLM == 0)
        return;
    const bool is3D = FnDims != 2;
    // The first landmark seeds the box, so no sentinel values are needed; Z bounds exist only in
    // three dimensions.
    FXmin = FXmax = coord(1, 1);
    FYmin = FYmax = coord(1, 2);
    if (is3D)
        FZmin = FZmax = coord(1, 3);
    for (unsigned i = 2; i <= FnLM; ++i) {
        const double x = coord(i, 1), y = coord(i, 2);
        FXmin = std::min(FXmin, x);
        FXmax = std::max(FXmax, x);
        FYmin = std::min(FYmin, y);
        FYmax = std::max(FYmax, y);
        if (is3D) {
            const double z = coord(i, 3);
            FZmin = std::min(FZmin, z);
            FZmax = std::max(FZmax, z);
        }
    }
    // Curves are planar, so they widen only the X and Y bounds.
    if (FCurves)
        for (int c = 0; c < FCurves->Count(); ++c) {
            const Txy& curve = (*FCurves)[c];
            for (int p = 0; p < curve.n(); ++p) {
                const Tcoords& q = curve.raw()[p];
                FXmin = std::min(FXmin, q[0]);
                FXmax = std::max(FXmax, q[0]);
                FYmin = std::min(FYmin, q[1]);
                FYmax = std::max(FYmax, q[1]);
            }
        }
}

void TSpecimen::Normalize()
{
    // The bounds are taken before the shift and then moved and scaled by the same centroid and
    // size, so they match the moved landmarks without a second pass.
    Centroids();
    MinMax();
    const unsigned d = storedDims(FnDims);
    const bool is3D = FnDims != 2;
    for (unsigned i = 1; i <= FnLM; ++i)
        for (unsigned j = 1; j <= d; ++j)
            coord(i, j) -= Fcentroid[j - 1];
    FXmin -= Fcentroid[0];
    FXmax -= Fcentroid[0];
    FYmin -= Fcentroid[1];
    FYmax -= Fcentroid[1];
    if (is3D) {
        FZmin -= Fcentroid[2];
        FZmax -= Fcentroid[2];
    }
    // Coincident landmarks are only centred and the size stays 0; otherwise the size becomes 1,
    // e.g. the square above becomes the corners (±0.354, ±0.354).
    if (FCsize > 1e-15) {
        for (unsigned i = 1; i <= FnLM; ++i)
            for (unsigned j = 1; j <= d; ++j)
                coord(i, j) /= FCsize;
        FXmin /= FCsize;
        FXmax /= FCsize;
        FYmin /= FCsize;
        FYmax /= FCsize;
        if (is3D) {
            FZmin /= FCsize;
            FZmax /= FCsize;
        }
        FCsize = 1;
    }
    for (unsigned j = 1; j <= d; ++j)
        Fcentroid[j - 1] = 0;
    Fscale = 0;
}

void TSpecimen::Mult(double s)
{
    // Only the landmarks, the size and the X and Y bounds are multiplied.
    const unsigned d = storedDims(FnDims);
    for (unsigned i = 1; i <= FnLM; ++i)
        for (unsigned j = 1; j <= d; ++j)
            coord(i, j) *= s;
    FCsize *= s;
    FXmin *= s;
    FXmax *= s;
    FYmin *= s;
    FYmax *= s;
}

void TSpecimen::Sum(const TSpecimen& other)
{
    const unsigned d = storedDims(FnDims);
    // other is read through the checked getXY3, so an other with fewer landmarks or columns raises
    // the bounds error partway, after the earlier landmarks were added.
    for (unsigned i = 1; i <= FnLM; ++i)
        for (unsigned j = 1; j <= d; ++j)
            coord(i, j) += other.getXY3(i, j);
}

// The sum of squared coordinate differences, not its root; e.g. (0,0) against (3,4) gives 25.
double TSpecimen::Diff(const TSpecimen& other) const
{
    const unsigned d = storedDims(FnDims);
    double s = 0;
    for (unsigned i = 1; i <= FnLM; ++i)
        for (unsigned j = 1; j <= d; ++j) {
            const double dx = coord(i, j) - other.getXY3(i, j);
            s += dx * dx;
        }
    return s;
}

void TSpecimen::Copy(const TSpecimen& other)
{
    // Writes into this specimen's own arrays, so other needs at least as many landmarks and
    // columns; curves, outlines, texts and identifier are not taken.
    const unsigned d = storedDims(FnDims);
    for (unsigned i = 1; i <= FnLM; ++i)
        for (unsigned j = 1; j <= d; ++j)
            coord(i, j) = other.getXY3(i, j);
    FCsize = other.FCsize;
    for (unsigned j = 1; j <= d; ++j)
        Fcentroid[j - 1] = other.Fcentroid[j - 1];
    FXmin = other.FXmin;
    FYmin = other.FYmin;
    FXmax = other.FXmax;
    FYmax = other.FYmax;
    FZmin = other.FZmin;
    FZmax = other.FZmax;
    setImageFn(other.ImageFn());
    Fscale = other.Fscale;
    FOrigScale = other.FOrigScale;
}

void TSpecimen::CopyTo(std::unique_ptr<TSpecimen>& other) const
{
    // A new copy has the same count and dimension; its zeroed arrays are then overwritten by the
    // point arrays' CopyTo.
    if (!other)
        other = std::make_unique<TSpecimen>(FnLM, FnDims);
    if (Fxy)
        Fxy->CopyTo(other->Fxy);
    if (Fxyz)
        Fxyz->CopyTo(other->Fxyz);
    other->FCsize = FCsize;
    for (unsigned j = 1; j <= storedDims(FnDims); ++j)
        other->Fcentroid[j - 1] = Fcentroid[j - 1];
    other->FXmin = FXmin;
    other->FYmin = FYmin;
    other->FXmax = FXmax;
    other->FYmax = FYmax;
    other->FZmin = FZmin;
    other->FZmax = FZmax;
    if (FCurves)
        FCurves->CopyTo(other->FCurves);
    if (FOutlineList)
        FOutlineList->CopyTo(other->FOutlineList);
    // Texts are copied by value, so the two specimens never share them.
    other->FTexts = FTexts ? std::make_unique<TTexts>(*FTexts) : nullptr;
    other->Fscale = Fscale;
    other->Fid = Fid;
    other->FOrigScale = FOrigScale;
}

void TSpecimen::clear()
{
    // Zeroes landmarks, size, centroid and bounds and drops the curves; the landmark count,
    // outlines, texts and identifier stay.
    const unsigned d = storedDims(FnDims);
    for (unsigned i = 1; i <= FnLM; ++i)
        for (unsigned j = 1; j <= d; ++j)
            coord(i, j) = 0;
    FCsize = 0;
    for (unsigned j = 1; j <= d; ++j)
        Fcentroid[j - 1] = 0;
    FXmin = FYmin = FXmax = FYmax = FZmin = FZmax = 0;
    FCurves.reset();
    Fscale = 0;
}

void TSpecimen::SaveOrigScale()
{
    // Records scale, size and centroid as they are now, for RestoreOrigScale.
    FOrigScale = Fscale;
    FOrigCsize = FCsize;
    for (unsigned j = 1; j <= storedDims(FnDims); ++j)
        FOrigCentroid[j - 1] = Fcentroid[j - 1];
}

void TSpecimen::RestoreOrigScale()
{
    Fscale = FOrigScale;
    const unsigned d = storedDims(FnDims);
    if (FCsize == 0) {
        // A configuration of coincident landmarks has no size to scale from:
        // it is only moved to the recorded centroid.
        for (unsigned i = 1; i <= FnLM; ++i)
            for (unsigned j = 1; j <= d; ++j)
                coord(i, j) = FOrigCentroid[j - 1] + (coord(i, j) - Fcentroid[j - 1]);
    } else {
        // Each point is scaled about the current centroid by the size ratio and moved to the
        // recorded centroid; e.g. with centroid 0 and size 1 after Normalize, and a recorded
        // centroid (10, 20) and size 5, (0.2, -0.4) becomes (11, 18).
        for (unsigned i = 1; i <= FnLM; ++i)
            for (unsigned j = 1; j <= d; ++j)
                coord(i, j) = FOrigCentroid[j - 1] + ((coord(i, j) - Fcentroid[j - 1]) * FOrigCsize) / FCsize;
        FCsize = FOrigCsize;
    }
    for (unsigned j = 1; j <= d; ++j)
        Fcentroid[j - 1] = FOrigCentroid[j - 1];
    // The bounds are recomputed from the restored landmarks and the curves.
    MinMax();
}

void TSpecimen::print(const AddProc& add, int width, int decimals, char decimal) const
{
    // Prints whichever array exists; a specimen with neither prints nothing.
    if (Fxy)
        Fxy->print(add, width, decimals, decimal);
    else if (Fxyz)
        Fxyz->print(add, width, decimals, decimal);
}

} // namespace vek
