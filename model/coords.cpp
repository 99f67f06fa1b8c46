/*
 * Bounds-checked, 1-based access to planar and spatial point arrays, copying between them and
 * report printing, plus growing a bounding box. Each accessor checks index i with inRange and then
 * uses element i-1 of its vector. An index out of range raises the bounds exception under the
 * accessor's own place name.
 */
#include "model/coords.h"

#include "model/exception.h"
#include "model/numfmt.h"

#include <algorithm>

namespace vek {

namespace {
// Accepts exactly 1..n with one comparison: i = 0 wraps to the largest unsigned and fails, as does
// any negative i; e.g. n = 3 accepts 1, 2 and 3 and rejects 0 and 4.
inline bool inRange(int i, int n) { return static_cast<unsigned>(i) - 1u < static_cast<unsigned>(n); }
} // namespace

void TBounds::Include(const TBounds& other)
{
    XMin = std::min(XMin, other.XMin);
    XMax = std::max(XMax, other.XMax);
    YMin = std::min(YMin, other.YMin);
    YMax = std::max(YMax, other.YMax);
}

// A negative count gives an empty array; every point starts at the origin.
Txy::Txy(int n) : Fn(std::max(n, 0)), Fxy(static_cast<size_t>(Fn), Tcoords {0, 0}) { }

Txy::Txy(std::vector<Tcoords> points) : Fn(static_cast<int>(points.size())), Fxy(std::move(points)) { }

Tcoords Txy::GetXY(int i) const
{
    if (!inRange(i, Fn))
        ThrowBounds("TXY.getXY", i);
    return Fxy[static_cast<size_t>(i - 1)];
}

void Txy::PutXY(int i, const Tcoords& xy)
{
    if (!inRange(i, Fn))
        ThrowBounds("TXY.putXY", i);
    Fxy[static_cast<size_t>(i - 1)] = xy;
}

double Txy::Getij(int i, int j) const
{
    // j selects the coordinate, 1 for x and 2 for y; either index out of range raises one error
    // naming both.
    if (!inRange(i, Fn) || !inRange(j, 2))
        ThrowBounds("TXY.get", i, j);
    return Fxy[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)];
}

void Txy::Putij(int i, int j, double xx)
{
    if (!inRange(i, Fn) || !inRange(j, 2))
        ThrowBounds("TXY.put", i, j);
    Fxy[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] = xx;
}

void Txy::CopyTo(std::unique_ptr<Txy>& other) const
{
    // An empty pointer gets a fresh array of n points; an existing shorter one makes PutXY raise
    // the bounds error at its first missing point, after the points before it are copied.
    if (!other)
        other = std::make_unique<Txy>(Fn);
    for (int i = 1; i <= Fn; ++i)
        other->PutXY(i, Fxy[static_cast<size_t>(i - 1)]);
}

void Txy::print(const AddProc& add, int width, int decimals, char decimal) const
{
    // The first line is the identifier after three dashes; the Txyz version writes no such line.
    add("---" + Fid);
    for (int i = 1; i <= Fn; ++i) {
        const Tcoords& p = Fxy[static_cast<size_t>(i - 1)];
        // Each line is the number in three characters, then x and y; e.g. point 2 at (1.5, -0.25)
        // with width 8, 3 decimals and ',' gives "  2    1,500   -0,250".
        add(FormatInt(i, 3) + ' ' + FormatFixed(p[0], width, decimals, decimal) + ' '
            + FormatFixed(p[1], width, decimals, decimal));
    }
}

Txyz::Txyz(int n) : Fn(std::max(n, 0)), Fxyz(static_cast<size_t>(Fn), Tcoords3 {0, 0, 0}) { }

Txyz::Txyz(std::vector<Tcoords3> points) : Fn(static_cast<int>(points.size())), Fxyz(std::move(points)) { }

Tcoords3 Txyz::GetXYZ(int i) const
{
    if (!inRange(i, Fn))
        ThrowBounds("TXYZ.getXYZ", i);
    return Fxyz[static_cast<size_t>(i - 1)];
}

void Txyz::PutXYZ(int i, const Tcoords3& xyz)
{
    if (!inRange(i, Fn))
        ThrowBounds("TXYZ.putXYZ", i);
    Fxyz[static_cast<size_t>(i - 1)] = xyz;
}

double Txyz::Getij(int i, int j) const
{
    if (!inRange(i, Fn) || !inRange(j, 3))
        ThrowBounds("TXYZ.get", i, j);
    return Fxyz[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)];
}

void Txyz::Putij(int i, int j, double xx)
{
    if (!inRange(i, Fn) || !inRange(j, 3))
        ThrowBounds("TXYZ.put", i, j);
    Fxyz[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] = xx;
}

void Txyz::CopyTo(std::unique_ptr<Txyz>& other) const
{
    if (!other)
        other = std::make_unique<Txyz>(Fn);
    for (int i = 1; i <= Fn; ++i)
        other->PutXYZ(i, Fxyz[static_cast<size_t>(i - 1)]);
}

void Txyz::print(const AddProc& add, int width, int decimals, char decimal) const
{
    for (int i = 1; i <= Fn; ++i) {
        const Tcoords3& p = Fxyz[static_cast<size_t>(i - 1)];
        add(FormatInt(i, 3) + ' ' + FormatFixed(p[0], width, decimals, decimal) + ' '
            + FormatFixed(p[1], width, decimals, decimal) + ' ' + FormatFixed(p[2], width, decimals, decimal));
    }
}

} // namespace vek
