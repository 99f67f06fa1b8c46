#pragma once

#include "imaging/workers.h"
#include "model/coords.h"

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vek {

class TSpecimen;
class Tmatrix;
class TiVect;

// The size of the unwarped images of a run.
struct TUnwarpFrame {
    int OutWidth = 0;
    int OutHeight = 0;
};

// The frame of a run: the mean image size rounded, enlarged to the
// reference's maximum + 5 (rounded) in a direction where that maximum lies
// beyond it. Halves round to even, as everywhere in the program. Raises
// EvekException when the frame would hold more than MaxImagePixels pixels.
TUnwarpFrame UnwarpFrame(double aveImageWidth, double aveImageHeight, double refXMax, double refYMax);

// Unwarps src, a specimen's photograph, onto the frame of the reference Ref
// with the spline coefficients coeff (from SplineCoefficients onto the
// specimen in the pixel coordinates of src, origin at the bottom left). Each
// output pixel (x, row r) takes the source pixel nearest to the spline's
// value at (x, OutHeight - r - 1), or black outside src. The result is
// 24-bit (Format_RGB888); src of another format is converted first. A frame
// of no pixels gives a null image.
//
// The straightforward evaluation, one EvaluateSpline call per pixel.
QImage UnwarpImageReference(const TSpecimen& Ref, const Txy& coeff, const QImage& src, TUnwarpFrame frame);

// The same image, byte for byte, from the vectorised evaluation on several
// threads; a pixel whose rounding the vectorised sum cannot settle is
// evaluated the straightforward way. Errors of the spline (not finite
// values) are raised as EvaluateSpline raises them.
QImage UnwarpImage(
    const TSpecimen& Ref, const Txy& coeff, const QImage& src, TUnwarpFrame frame, const TUnwarpControl& control = {});

// One specimen of an unwarping run: its landmarks in the pixel coordinates of
// its photograph, and the photograph's file (empty: no image).
struct TUnwarpJob {
    const TSpecimen* specimen = nullptr;
    std::string imagePath;
};

// Unwarps the photographs of the jobs onto Ref with the factored spline
// matrix L and its index (ComputeLMatrix of Ref). For each job in order it
// computes the spline coefficients, unwarps with UnwarpImage and calls
// deliver(job number from 0, image) from the calling thread; a job without
// an image gets a null image. The next photograph is decoded in the
// background while the current one is unwarped. progress reports the rows
// of the job that deliver is called for next. The first error (an image
// file, the spline, or a callback) is raised once the background work has
// ended; the jobs delivered before it stay delivered.
void UnwarpSpecimens(const TSpecimen& Ref, const Tmatrix& L, const TiVect& index, const std::vector<TUnwarpJob>& jobs,
    TUnwarpFrame frame, const TUnwarpControl& control,
    const std::function<void(int specimen, std::unique_ptr<QImage> image)>& deliver);

} // namespace vek
