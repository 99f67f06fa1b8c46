/*
 * Resamples a source image into an output frame by evaluating the spline given by Ref and coeff at
 * each output pixel and copying the source pixel at the position it gives. An optional coverage
 * vector gets one byte per output pixel, set where that position fell inside the source.
 * UnwarpFrame picks the frame size. UnwarpImageReference evaluates the spline pixel by pixel on
 * one thread, while UnwarpImage prepares a spline kernel once and hands rows to UnwarpRows across
 * worker threads, reporting progress and honouring stop through control. Both return a null image
 * for an empty frame.
 */
#include "imaging/unwarp.h"

#include "imaging/pixels.h"
#include "imaging/unwarprows.h"
#include "imaging/workers.h"
#include "model/specimen.h"
#include "numerics/tps.h"

#include <algorithm>
#include <cmath>

namespace vek {

TUnwarpFrame UnwarpFrame(double aveImageWidth, double aveImageHeight, double refXMax, double refYMax)
{
    // The average image size, rounded, grows to the reference maximum plus 5 where reference
    // points lie beyond it: an average width of 1000.4 with refXMax 1010.2 gives 1015.
    double w = std::nearbyint(aveImageWidth);
    double h = std::nearbyint(aveImageHeight);
    if (refXMax > w)
        w = std::nearbyint(refXMax + 5);
    if (refYMax > h)
        h = std::nearbyint(refYMax + 5);
    CheckFrameSize(w, h);
    return {static_cast<int>(w), static_cast<int>(h)};
}

QImage UnwarpImageReference(
    const TSpecimen& Ref, const Txy& coeff, const QImage& src, TUnwarpFrame frame, std::vector<std::uint8_t>* coverage)
{
    if (frame.OutWidth <= 0 || frame.OutHeight <= 0)
        return {};
    CheckFrameSize(frame.OutWidth, frame.OutHeight);
    const QImage source = As24(src);
    const TSourcePixels pixels(source);
    QImage result = NewImage24(frame.OutWidth, frame.OutHeight);
    if (coverage)
        coverage->assign(static_cast<size_t>(frame.OutWidth) * static_cast<size_t>(frame.OutHeight), 0);
    for (int r = frame.OutHeight - 1; r >= 0; --r) {
        // The spline's y counts up from the bottom: the last scanline is y 0.
        const double y = frame.OutHeight - r - 1;
        uchar* row = result.scanLine(r);
        for (int x = 0; x < frame.OutWidth; ++x) {
            Tcoords uv {0, 0};
            EvaluateSpline(Ref, &coeff, {static_cast<double>(x), y}, uv);
            // copy() reports whether the position lay inside the source, and the coverage mask
            // stores exactly that.
            const bool inside = pixels.copy(row, x, uv[0], uv[1]);
            if (coverage)
                (*coverage)[static_cast<size_t>(r) * static_cast<size_t>(frame.OutWidth) + static_cast<size_t>(x)]
                    = inside;
        }
    }
    return result;
}

QImage UnwarpImage(const TSpecimen& Ref, const Txy& coeff, const QImage& src, TUnwarpFrame frame,
    const TUnwarpControl& control, std::vector<std::uint8_t>* coverage)
{
    if (frame.OutWidth <= 0 || frame.OutHeight <= 0)
        return {};
    CheckFrameSize(frame.OutWidth, frame.OutHeight);
    const int width = frame.OutWidth;
    const int height = frame.OutHeight;
    ProbeSpline(Ref, coeff, height);
    const QImage source = As24(src);
    const TSplineSetup spline(Ref, coeff, source);
    const TSourcePixels pixels(source);
    QImage result = NewImage24(width, height);
    // Taken once here: scanLine() of a non-const image is not for several
    // threads at once.
    uchar* const outBits = result.bits();
    const qsizetype outBytesPerLine = result.bytesPerLine();
    if (coverage)
        coverage->assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    std::uint8_t* const maskBits = coverage ? coverage->data() : nullptr;
    // Each row is one task and writes only its own part of outBits and of the mask; TickControl
    // reports rows done, and control.stop is handed to ParallelFor.
    ParallelFor(
        height, control.threads,
        [&](int r) {
            UnwarpRows(Ref, coeff, spline.kernel, pixels, outBits, outBytesPerLine, width, height, r, r + 1, maskBits);
        },
        [&](int done) { TickControl(control, done, height); }, control.stop);
    // A final report of height out of height, after every row.
    if (control.progress)
        control.progress(height, height);
    return result;
}

} // namespace vek
