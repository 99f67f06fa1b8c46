/*
 * Stores an outline in one of four forms, chosen by its kind: chain codes, radii, radius end
 * points, or points. Each accessor serves only its own kind's storage and checks the index against
 * the capacity. A store grows the vector to the index and raises the count to the highest index
 * stored, and a read of an element never stored gives 0. CopyTo replays the stores through the
 * same accessors.
 */
#include "model/outline.h"

#include "model/exception.h"

#include <algorithm>

namespace vek {

namespace {
// Grows a storage to hold element i (1-based), at most `max` elements.
template <typename Vec> void growTo(Vec& v, unsigned i)
{
    // Resizes to exactly i, so storage follows the highest index stored and never a count alone;
    // new elements are zero.
    if (v.size() < i)
        v.resize(i);
}
} // namespace

TOutline::TOutline(unsigned max, int x1, int y1, TOutlineKind kind, double xBar, double yBar)
    : Fmax(max), Fx1(x1), Fy1(y1), FxBar(xBar), FyBar(yBar), FOutlineKind(kind)
{
}

std::uint8_t TOutline::geti(unsigned i) const
{
    // Index 0, or one beyond the count or the stored codes, reads as 0 instead of raising.
    if (i == 0 || i > Fn || i > pChain.size())
        return 0;
    return pChain[i - 1];
}

void TOutline::Puti(unsigned i, std::uint8_t c)
{
    // A chain code store out of range, or into another kind, is dropped without an error.
    if (FOutlineKind != TOutlineKind::OutlineChain || i == 0 || i > Fmax)
        return; // callers keep i within 1..capacity
    growTo(pChain, i);
    pChain[i - 1] = c;
    if (i > Fn)
        Fn = i;
}

double TOutline::getri(unsigned i) const
{
    // Beyond the count a radius reads as 0 for any kind, before the kind is tested; within it,
    // index 0 or a wrong kind raises.
    if (i > Fn)
        return 0;
    if (FOutlineKind != TOutlineKind::OutlineRadii || i == 0 || i > Fmax)
        ThrowBounds("TVect.geti", static_cast<long long>(i));
    return i <= Fradii.size() ? Fradii[i - 1] : 0.0;
}

// The count follows a store only once the index is known to be in range: a
// failed store leaves the outline as it was, its count within its capacity.
void TOutline::putri(unsigned i, double c)
{
    if (FOutlineKind != TOutlineKind::OutlineRadii || i == 0 || i > Fmax)
        ThrowBounds("TVect.puti", static_cast<long long>(i));
    if (i > Fn)
        Fn = i;
    growTo(Fradii, i);
    Fradii[i - 1] = c;
}

int TOutline::getPij(unsigned i, unsigned j) const
{
    if (FOutlineKind != TOutlineKind::OutlineXY || i == 0 || i > Fmax || j == 0 || j > 2)
        ThrowBounds("TiXY.get", static_cast<long long>(i), static_cast<long long>(j));
    return i <= Fpoints.size() ? Fpoints[i - 1][j - 1] : 0;
}

void TOutline::putPij(unsigned i, unsigned j, int x)
{
    if (FOutlineKind != TOutlineKind::OutlineXY || i == 0 || i > Fmax || j == 0 || j > 2)
        ThrowBounds("TiXY.put", static_cast<long long>(i), static_cast<long long>(j));
    // j is 1 for x and 2 for y; storing either coordinate raises the count to i.
    if (i > Fn)
        Fn = i;
    growTo(Fpoints, i);
    Fpoints[i - 1][j - 1] = x;
}

int TOutline::getRij(unsigned i, unsigned j) const
{
    if (i > Fn)
        return 0;
    if (FOutlineKind != TOutlineKind::OutlineRadiiXY || i == 0 || i > Fmax || j == 0 || j > 2)
        ThrowBounds("TiXY.get", static_cast<long long>(i), static_cast<long long>(j));
    return i <= Fpoints.size() ? Fpoints[i - 1][j - 1] : 0;
}

void TOutline::putRij(unsigned i, unsigned j, int x)
{
    if (FOutlineKind != TOutlineKind::OutlineRadiiXY || i == 0 || i > Fmax || j == 0 || j > 2)
        ThrowBounds("TiXY.put", static_cast<long long>(i), static_cast<long long>(j));
    if (i > Fn)
        Fn = i;
    growTo(Fpoints, i);
    Fpoints[i - 1][j - 1] = x;
}

void TOutline::CopyTo(std::unique_ptr<TOutline>& other) const
{
    // A new copy takes this outline's capacity, start, kind and centre.
    if (!other)
        other = std::make_unique<TOutline>(Fmax, Fx1, Fy1, FOutlineKind, FxBar, FyBar);
    other->Fclockwise = Fclockwise;
    switch (FOutlineKind) {
    case TOutlineKind::OutlineChain: {
        // An outline given a count beyond its codes (the reader refuses such
        // files) keeps the count, but only the codes stored are copied.
        const unsigned stored = std::min<unsigned>(Fn, static_cast<unsigned>(pChain.size()));
        for (unsigned i = 1; i <= stored; ++i)
            other->Puti(i, pChain[i - 1]);
        // Drops codes that an existing other held beyond the ones copied.
        if (other->pChain.size() > stored)
            other->pChain.resize(stored);
        break;
    }
    case TOutlineKind::OutlineRadii:
        // The reads run over the full count, so elements never stored come back as 0 and are
        // stored as zeros.
        for (unsigned i = 1; i <= Fn; ++i)
            other->putri(i, getri(i));
        break;
    case TOutlineKind::OutlineRadiiXY:
        for (unsigned i = 1; i <= Fn; ++i)
            for (unsigned j = 1; j <= 2; ++j)
                other->putRij(i, j, getRij(i, j));
        break;
    case TOutlineKind::OutlineXY:
        for (unsigned i = 1; i <= Fn; ++i)
            for (unsigned j = 1; j <= 2; ++j)
                other->putPij(i, j, getPij(i, j));
        break;
    }
    // The count is set last because the stores above only raised it to the highest index copied.
    other->Fn = Fn;
    other->FhObj = FhObj;
}

} // namespace vek
