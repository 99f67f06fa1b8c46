/*
 * Implements the checked 1-based element access of TVect, TiVect and Tixy: each accessor tests its
 * index with one unsigned comparison and raises a bounds error naming itself before touching
 * storage.
 */
#include "model/vectors.h"

#include "model/exception.h"

#include <algorithm>

namespace vek {

namespace {
// Index tests are unsigned, so 0 and negative indices are out of range.
inline bool inRange(int i, int n) { return static_cast<unsigned>(i) - 1u < static_cast<unsigned>(n); }
} // namespace

// A negative size becomes 0, so every index fails the check; inRange(0, 3) wraps 0 - 1 to the
// largest unsigned and fails, while inRange(3, 3) tests 2 < 3 and passes.
TVect::TVect(int n) : Fn(std::max(n, 0)), FVect(static_cast<size_t>(Fn), 0.0) { }

double TVect::geti(int i) const
{
    if (!inRange(i, Fn))
        ThrowBounds("TVect.geti", i);
    return FVect[static_cast<size_t>(i - 1)];
}

void TVect::Puti(int i, double x)
{
    if (!inRange(i, Fn))
        ThrowBounds("TVect.puti", i);
    FVect[static_cast<size_t>(i - 1)] = x;
}

// FiVect is declared before Fn, so it is built first and cannot use Fn; the size is clamped a
// second time.
TiVect::TiVect(int n) : FiVect(static_cast<size_t>(std::max(n, 0)), 0), Fn(std::max(n, 0)) { }

int TiVect::geti(int i) const
{
    if (!inRange(i, Fn))
        ThrowBounds("TiVect.geti", i);
    return FiVect[static_cast<size_t>(i - 1)];
}

void TiVect::Puti(int i, int ii)
{
    if (!inRange(i, Fn))
        ThrowBounds("TiVect.puti", i);
    FiVect[static_cast<size_t>(i - 1)] = ii;
}

Tixy::Tixy(int n) : Fn(std::max(n, 0)), Fixy(static_cast<size_t>(Fn), Ticoords {0, 0}) { }

// j is the coordinate and must be 1 or 2.
int Tixy::Getij(int i, int j) const
{
    if (!inRange(i, Fn) || !inRange(j, 2))
        ThrowBounds("TiXY.get", i, j);
    return Fixy[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)];
}

void Tixy::Putij(int i, int j, int xx)
{
    if (!inRange(i, Fn) || !inRange(j, 2))
        ThrowBounds("TiXY.put", i, j);
    Fixy[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] = xx;
}

} // namespace vek
