#pragma once

#include <cstddef>
#include <cstdint>

namespace vek {

// The thin-plate spline of a reference configuration in the flat form the
// vectorised evaluation reads: n landmarks, the kernel weights of both
// outputs and their larger magnitude, and the affine part.
struct TSplineKernel {
    int n = 0;
    const double* px = nullptr;
    const double* py = nullptr;
    const double* w1 = nullptr;
    const double* w2 = nullptr;
    const double* wmax = nullptr; // max(|w1|, |w2|) per landmark
    double a0[2] = {0, 0};
    double ax[2] = {0, 0};
    double ay[2] = {0, 0};
};

// Extra elements the row buffers need beyond the row width: the last vector
// of a row may reach past it.
constexpr int SplineRowPadding = 16;

// The spline along the row at height y for x = 0..width-1, into u and v.
// unsafe[x] is set to 1 where the result may round differently from the
// step-by-step evaluation (it lies within the error bound of a half-integer
// or is not finite); such a pixel has to be evaluated the straightforward
// way. dy2 is scratch space for n doubles; u, v and unsafe hold width +
// SplineRowPadding elements.
void SplineRow(const TSplineKernel& k, double y, int width, double* u, double* v, std::uint8_t* unsafe,
               double* dy2);

// The natural logarithm of the vectorised evaluation, for testing its
// accuracy; in and out hold count + SplineRowPadding elements.
void SplineKernelLog(const double* in, double* out, std::size_t count);

// Relative accuracy the error bound assumes of that logarithm:
// |log(x) - ln x| <= SplineLogError * (|ln x| + 1) for normal positive x.
constexpr double SplineLogError = 0x1p-40;

} // namespace vek
