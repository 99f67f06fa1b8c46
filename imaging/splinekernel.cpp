// Vectorised thin-plate spline evaluation along an image row. Highway
// compiles this file once per instruction set and picks the best one the
// processor has at run time.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "splinekernel.cpp" // found through the folder of this file
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "imaging/splinekernel.h"

#include <hwy/targets.h>

#include <algorithm>
#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace vek {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
// With eight lanes a table of eight entries fits one register, and the
// logarithm needs no division (the slowest instruction of the loop): with
// x = 2^k y, y in [1, 2), and c the centre of y's eighth of that range,
// ln x = k ln 2 + ln c + ln(1 + r), r = y / c - 1, |r| < 1/16.5, where the
// series of ln(1 + r) up to r^10 is exact to 4e-15. 1/c is stored rounded
// and ln c as minus the logarithm of that rounded value, so r = y (1/c) - 1
// needs no further correction.
struct TLogTable {
    alignas(64) double invc[8];
    alignas(64) double logc[8];
    TLogTable()
    {
        for (int i = 0; i < 8; ++i) {
            invc[i] = 1 / (1 + (i + 0.5) / 8);
            logc[i] = static_cast<double>(-std::log(static_cast<long double>(invc[i])));
        }
    }
};

template <class D, class V> HWY_INLINE V KernelLog(D d, V x)
{
    static const TLogTable table;
    const hn::RebindToSigned<D> di;
    const auto bits = hn::BitCast(di, x);
    const V k = hn::ConvertTo(d, hn::Sub(hn::ShiftRight<52>(bits), hn::Set(di, 1023)));
    const V y
        = hn::BitCast(d, hn::Or(hn::And(bits, hn::Set(di, 0x000FFFFFFFFFFFFFLL)), hn::Set(di, 0x3FF0000000000000LL)));
    const auto index = hn::IndicesFromVec(d, hn::And(hn::ShiftRight<49>(bits), hn::Set(di, 7)));
    const V invc = hn::TableLookupLanes(hn::Load(d, table.invc), index);
    const V logc = hn::TableLookupLanes(hn::Load(d, table.logc), index);
    const V r = hn::MulSub(y, invc, hn::Set(d, 1.0));
    V p = hn::Set(d, -1.0 / 10);
    p = hn::MulAdd(p, r, hn::Set(d, 1.0 / 9));
    p = hn::MulAdd(p, r, hn::Set(d, -1.0 / 8));
    p = hn::MulAdd(p, r, hn::Set(d, 1.0 / 7));
    p = hn::MulAdd(p, r, hn::Set(d, -1.0 / 6));
    p = hn::MulAdd(p, r, hn::Set(d, 1.0 / 5));
    p = hn::MulAdd(p, r, hn::Set(d, -1.0 / 4));
    p = hn::MulAdd(p, r, hn::Set(d, 1.0 / 3));
    p = hn::MulAdd(p, r, hn::Set(d, -1.0 / 2));
    const V log1p = hn::MulAdd(hn::Mul(r, r), p, r);
    // Positive normal x only: subnormal input gives a wrong but finite value,
    // which the absolute part of the error bound covers (such a term is below
    // 1e-300).
    return hn::Add(hn::MulAdd(k, hn::Set(d, 0.69314718055994530942), logc), log1p);
}
#else
template <class D, class V> HWY_INLINE V KernelLog(D d, V x)
{
    // Squared distances of pixels and landmarks are normal numbers in
    // practice; a subnormal one only makes its vanishing term inexact, which
    // the absolute part of the error bound covers.
    return hn::impl::Log<D, V, false>(d, x);
}
#endif

void SplineKernelLogImpl(const double* in, double* out, std::size_t count)
{
    const hn::ScalableTag<double> d;
    const std::size_t N = hn::Lanes(d);
    for (std::size_t i = 0; i < count; i += N)
        hn::StoreU(KernelLog(d, hn::LoadU(d, in + i)), d, out + i);
}

// Error bound. Both the step-by-step sum and this one compute the same
// S = A + sum_j t_j with A = a0 + ax x + ay y and t_j = w_j d_j ln d_j, in
// different orders and with different logarithms. With u = 2^-53, each
// squared distance carries a relative error of at most 4u, so each term an
// error of at most (7u + e) M_j, M_j = |w_j| d_j (|ln d_j| + 1), where e is
// the logarithm's error (SplineLogError here, 2u for the C library's); the
// sum of n + 1 items adds at most about n u times the sum of their
// magnitudes. Each evaluation is thus within ((n + 11) u + e) Msum of S,
// Msum = |a0| + |ax x| + |ay y| + sum_j M_j, and the two differ by at most
// twice that. The bound below doubles it again; the tiny absolute part covers
// terms of subnormal distances. Where the sum lies farther than the bound
// from every half-integer, both round to the same integer.
void SplineRowImpl(const TSplineKernel& k, double y, int width, std::int64_t* offsets, double* dy2)
{
    const hn::ScalableTag<double> d;
    const int N = static_cast<int>(hn::Lanes(d));
    using V = hn::Vec<decltype(d)>;

    const int n = k.n;
    for (int j = 0; j < n; ++j) {
        const double dy = k.py[j] - y;
        dy2[j] = dy * dy;
    }
    const double relBound = (4.0 * n + 64.0) * 0x1p-53 + 4.0 * SplineLogError;
    const V vRelBound = hn::Set(d, relBound);
    const V vAbsBound = hn::Set(d, 1e-290);
    const V vHalf = hn::Set(d, 0.5);
    const V zero = hn::Zero(d);
    const hn::RebindToSigned<decltype(d)> di;
    const V srcW = hn::Set(d, k.srcWidth);
    const V srcH = hn::Set(d, k.srcHeight);
    const V lastRow = hn::Set(d, k.srcHeight - 1);
    const V bytesPerLine = hn::Set(d, k.bytesPerLine);
    const V three = hn::Set(d, 3.0);
    const V outside = hn::Set(d, static_cast<double>(SplineOffsetBlack));
    const V recompute = hn::Set(d, static_cast<double>(SplineOffsetUnsafe));

    const V a01 = hn::Set(d, k.a0[0]), ax1 = hn::Set(d, k.ax[0]), ayy1 = hn::Set(d, k.ay[0] * y);
    const V a02 = hn::Set(d, k.a0[1]), ax2 = hn::Set(d, k.ax[1]), ayy2 = hn::Set(d, k.ay[1] * y);
    const V affA = hn::Set(
        d, std::max(std::fabs(k.a0[0]), std::fabs(k.a0[1])) + std::max(std::fabs(k.ay[0] * y), std::fabs(k.ay[1] * y)));
    const V affX = hn::Set(d, std::max(std::fabs(k.ax[0]), std::fabs(k.ax[1])));

    for (int x0 = 0; x0 < width; x0 += N) {
        const V xv = hn::Add(hn::Iota(d, 0.0), hn::Set(d, static_cast<double>(x0)));
        V s1 = hn::Add(hn::MulAdd(ax1, xv, a01), ayy1);
        V s2 = hn::Add(hn::MulAdd(ax2, xv, a02), ayy2);
        V m = hn::MulAdd(affX, xv, affA); // x >= 0
        for (int j = 0; j < n; ++j) {
            const V dx = hn::Sub(hn::Set(d, k.px[j]), xv);
            const V dd = hn::MulAdd(dx, dx, hn::Set(d, dy2[j]));
            // A landmark on the pixel contributes nothing, as U(0) = 0.
            const V q = hn::IfThenElseZero(hn::Gt(dd, zero), hn::Mul(dd, KernelLog(d, dd)));
            s1 = hn::MulAdd(hn::Set(d, k.w1[j]), q, s1);
            s2 = hn::MulAdd(hn::Set(d, k.w2[j]), q, s2);
            m = hn::MulAdd(hn::Set(d, k.wmax[j]), hn::Add(hn::Abs(q), dd), m);
        }
        const V bound = hn::MulAdd(m, vRelBound, vAbsBound);
        // Distance to the nearest half-integer; not-a-number counts as unsafe.
        const V f1 = hn::Abs(hn::Sub(hn::Sub(s1, hn::Floor(s1)), vHalf));
        const V f2 = hn::Abs(hn::Sub(hn::Sub(s2, hn::Floor(s2)), vHalf));
        const auto safe = hn::And(hn::Gt(f1, bound), hn::Gt(f2, bound));
        // The source pixel: column round(u), row srcH - round(v) - 1, halves
        // to even as in the step-by-step evaluation.
        const V c = hn::Round(s1);
        const V row = hn::Sub(lastRow, hn::Round(s2));
        const auto inside
            = hn::And(hn::And(hn::Ge(c, zero), hn::Lt(c, srcW)), hn::And(hn::Ge(row, zero), hn::Lt(row, srcH)));
        const V offset = hn::IfThenElse(inside, hn::MulAdd(row, bytesPerLine, hn::Mul(c, three)), outside);
        hn::StoreU(hn::ConvertTo(di, hn::IfThenElse(safe, offset, recompute)), di, offsets + x0);
    }
}

} // namespace HWY_NAMESPACE
} // namespace vek
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vek {

HWY_EXPORT(SplineRowImpl);
HWY_EXPORT(SplineKernelLogImpl);

void SplineRow(const TSplineKernel& k, double y, int width, std::int64_t* offsets, double* dy2)
{
    HWY_DYNAMIC_DISPATCH(SplineRowImpl)(k, y, width, offsets, dy2);
}

void SplineKernelLog(const double* in, double* out, std::size_t count)
{
    HWY_DYNAMIC_DISPATCH(SplineKernelLogImpl)(in, out, count);
}

std::vector<std::pair<std::int64_t, std::string>> SplineKernelTargets()
{
    std::vector<std::pair<std::int64_t, std::string>> targets;
    for (const std::int64_t t : hwy::SupportedAndGeneratedTargets())
        targets.emplace_back(t, hwy::TargetName(t));
    return targets;
}

void UseSplineKernelTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }

} // namespace vek
#endif
