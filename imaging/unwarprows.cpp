/*
 * Turns one specimen's spline into the flat arrays of the vectorised kernel and uses them to fill
 * rows of an unwarped image. Each output row gets one SplineRow pass that yields a source byte
 * offset per pixel, the marker SplineOffsetBlack for a pixel outside, or another negative value
 * for a pixel the kernel cannot settle, which is then computed by EvaluateSpline. CheckFrameSize
 * and ProbeSpline raise their errors before any pixel is made.
 */
#include "imaging/unwarprows.h"

#include "fileio/imagelimits.h"
#include "imaging/pixels.h"
#include "model/exception.h"
#include "model/specimen.h"
#include "numerics/tps.h"

#include <algorithm>

namespace vek {

// Copies Ref's landmarks into px and py and coeff's first n entries into w1 and w2, keeping the
// larger magnitude of each pair in wmax; entries n, n+1 and n+2 become the affine terms. The
// kernel's pointers point into this object's own vectors, so it serves only while this setup
// lives.
TSplineSetup::TSplineSetup(const TSpecimen& Ref, const Txy& coeff, const QImage& source)
{
    const int n = static_cast<int>(Ref.nLM());
    const size_t count = static_cast<size_t>(n);
    px.resize(count);
    py.resize(count);
    w1.resize(count);
    w2.resize(count);
    wmax.resize(count);
    // With no landmarks p stays null and the loop does not run, but coeff must still hold its
    // three affine entries.
    const Tcoords* p = n > 0 ? Ref.xy()->raw() : nullptr;
    const Tcoords* w = coeff.raw();
    for (size_t j = 0; j < count; ++j) {
        px[j] = p[j][0];
        py[j] = p[j][1];
        w1[j] = w[j][0];
        w2[j] = w[j][1];
        wmax[j] = std::max(std::fabs(w1[j]), std::fabs(w2[j]));
    }
    kernel.n = n;
    kernel.px = px.data();
    kernel.py = py.data();
    kernel.w1 = w1.data();
    kernel.w2 = w2.data();
    kernel.wmax = wmax.data();
    for (int c = 0; c < 2; ++c) {
        kernel.a0[c] = w[n][static_cast<size_t>(c)];
        kernel.ax[c] = w[n + 1][static_cast<size_t>(c)];
        kernel.ay[c] = w[n + 2][static_cast<size_t>(c)];
    }
    kernel.srcWidth = source.width();
    kernel.srcHeight = source.height();
    kernel.bytesPerLine = static_cast<double>(source.bytesPerLine());
}

void CheckFrameSize(double w, double h)
{
    // Written as a negation so that NaN sizes are rejected as well; the message gives the limit in
    // whole megapixels.
    if (!(w >= 0 && h >= 0 && w <= MaxImagePixels && h <= MaxImagePixels && w * h <= MaxImagePixels))
        throw EvekException("The unwarped images would be " + SizeText(w, h) + " pixels, beyond the limit of "
            + std::to_string(MaxImagePixels / 1000000) + " megapixels.");
}

void ProbeSpline(const TSpecimen& Ref, const Txy& coeff, int height)
{
    Tcoords probe {0, 0};
    // Evaluates at (0, height - 1), the first pixel of the top output row; only the errors count,
    // and the value is discarded.
    EvaluateSpline(Ref, &coeff, {0.0, height - 1.0}, probe);
}

void UnwarpRows(const TSpecimen& Ref, const Txy& coeff, const TSplineKernel& kernel, const TSourcePixels& pixels,
    uchar* outBits, qsizetype outBytesPerLine, int width, int height, int r0, int r1, std::uint8_t* maskBits)
{
    thread_local std::vector<std::int64_t> offsets;
    thread_local std::vector<double> dy2;
    // The thread's buffers only grow, so after the first rows of a thread nothing is allocated;
    // SplineRowPadding gives the kernel its extra entries.
    offsets.resize(std::max(offsets.size(), static_cast<size_t>(width) + SplineRowPadding));
    dy2.resize(std::max(dy2.size(), static_cast<size_t>(kernel.n) + 1));
    for (int r = r0; r < r1; ++r) {
        // Output rows run from the top, while spline y is measured from the bottom: with height
        // 100, row 0 is y 99.
        const double y = height - r - 1;
        SplineRow(kernel, y, width, offsets.data(), dy2.data());
        uchar* out = outBits + r * outBytesPerLine;
        std::uint8_t* mask = maskBits ? maskBits + static_cast<size_t>(r) * static_cast<size_t>(width) : nullptr;
        for (int x = 0; x < width; ++x) {
            const std::int64_t offset = offsets[static_cast<size_t>(x)];
            uchar* o = out + 3 * static_cast<size_t>(x);
            bool inside = true;
            // A non-negative offset is a byte offset into the source bits that the kernel has
            // settled.
            if (offset >= 0) {
                std::memcpy(o, pixels.bits + offset, 3);
            } else if (offset == SplineOffsetBlack) {
                o[0] = o[1] = o[2] = 0;
                inside = false;
            } else {
                Tcoords uv {0, 0};
                EvaluateSpline(Ref, &coeff, {static_cast<double>(x), y}, uv);
                inside = pixels.copy(out, x, uv[0], uv[1]);
            }
            if (mask)
                mask[x] = inside;
        }
    }
}

} // namespace vek
