#pragma once

#include "imaging/splinekernel.h"
#include "model/coords.h"

#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// The unwarping of an image's rows, shared by the unwarping of one image
// (unwarp.cpp) and the pipeline of many (unwarppipeline.cpp).
namespace vek {

class TSpecimen;

// The source pixels of an unwarping, read from any thread.
struct TSourcePixels {
    const uchar* bits;
    qsizetype bytesPerLine;
    double width;
    double height;

    explicit TSourcePixels(const QImage& image)
        : bits(image.constBits()), bytesPerLine(image.bytesPerLine()), width(image.width()), height(image.height())
    {
    }

    // Output pixel x of row out := the source pixel nearest to (u, v), or
    // black outside; true inside. In doubles, so that no value of the spline
    // overflows an integer.
    bool copy(uchar* out, int x, double u, double v) const
    {
        const double c = std::nearbyint(u);
        const double d = height - std::nearbyint(v) - 1;
        uchar* o = out + 3 * static_cast<size_t>(x);
        const bool inside = c >= 0 && c < width && d >= 0 && d < height;
        if (inside)
            std::memcpy(o, bits + static_cast<qsizetype>(d) * bytesPerLine + 3 * static_cast<qsizetype>(c), 3);
        else
            o[0] = o[1] = o[2] = 0;
        return inside;
    }
};

// The spline of one specimen in the flat form the vectorised evaluation
// reads, with the source image it samples.
struct TSplineSetup {
    std::vector<double> px, py, w1, w2, wmax;
    TSplineKernel kernel;

    TSplineSetup(const TSpecimen& Ref, const Txy& coeff, const QImage& source);
};

// Raises EvekException when a frame of w x h pixels would hold more than
// MaxImagePixels pixels.
void CheckFrameSize(double w, double h);

// Raises the errors of unsuitable arguments (no 2-D landmarks, too few
// coefficients) before any pixel is made.
void ProbeSpline(const TSpecimen& Ref, const Txy& coeff, int height);

// Output rows r0..r1-1 of an image of width x height at outBits, and when
// maskBits is given, its bytes of those rows (width per row): 1 inside the
// source, 0 outside. The row buffers are each thread's own, kept from row to
// row and run to run.
void UnwarpRows(const TSpecimen& Ref, const Txy& coeff, const TSplineKernel& kernel, const TSourcePixels& pixels,
    uchar* outBits, qsizetype outBytesPerLine, int width, int height, int r0, int r1, std::uint8_t* maskBits);

} // namespace vek
