#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    // The source image: its size and the bytes of a row (3 per pixel).
    double srcWidth = 0;
    double srcHeight = 0;
    double bytesPerLine = 0;
};

// The byte offset of a source pixel in SplineRow's output, or one of these.
constexpr std::int64_t SplineOffsetBlack = -1; // outside the source image
constexpr std::int64_t SplineOffsetUnsafe = -2; // evaluate this pixel step by step

// Extra elements the row buffers need beyond the row width: the last vector
// of a row may reach past it.
constexpr int SplineRowPadding = 16;

// The source pixels of the row at height y for x = 0..width-1, as byte
// offsets into the source image: the pixel nearest to the spline's value,
// SplineOffsetBlack outside the image, or SplineOffsetUnsafe where the value
// may round differently from the step-by-step evaluation (it lies within the
// error bound of a half-integer or is not finite); such a pixel has to be
// evaluated the straightforward way. dy2 is scratch space for n doubles;
// offsets holds width + SplineRowPadding elements.
void SplineRow(const TSplineKernel& k, double y, int width, std::int64_t* offsets, double* dy2);

// The natural logarithm of the vectorised evaluation, for testing its
// accuracy; in and out hold count + SplineRowPadding elements.
void SplineKernelLog(const double* in, double* out, std::size_t count);

// The instruction sets compiled here that this processor has (id and name),
// best first, and a way to make the evaluation use only one of them (0: the
// best again), so that tests can check each.
std::vector<std::pair<std::int64_t, std::string>> SplineKernelTargets();
void UseSplineKernelTarget(std::int64_t target);

// Relative accuracy the error bound assumes of that logarithm:
// |log(x) - ln x| <= SplineLogError * (|ln x| + 1) for normal positive x.
constexpr double SplineLogError = 0x1p-40;

} // namespace vek
