#pragma once

#include "imaging/workers.h"
#include "model/coords.h"

#include <QImage>

#include <atomic>
#include <cstdint>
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
// of no pixels gives a null image. coverage, when given, receives one byte
// per output pixel, row by row: 1 where the pixel comes from src, 0 where
// it is black for lying outside.
//
// The straightforward evaluation, one EvaluateSpline call per pixel.
QImage UnwarpImageReference(const TSpecimen& Ref, const Txy& coeff, const QImage& src, TUnwarpFrame frame,
    std::vector<std::uint8_t>* coverage = nullptr);

// The same image, byte for byte, from the vectorised evaluation on several
// threads; a pixel whose rounding the vectorised sum cannot settle is
// evaluated the straightforward way. Errors of the spline (not finite
// values) are raised as EvaluateSpline raises them.
QImage UnwarpImage(const TSpecimen& Ref, const Txy& coeff, const QImage& src, TUnwarpFrame frame,
    const TUnwarpControl& control = {}, std::vector<std::uint8_t>* coverage = nullptr);

// One specimen of an unwarping run: its landmarks in the pixel coordinates of
// its photograph, and the photograph's file (empty: no image).
struct TUnwarpJob {
    const TSpecimen* specimen = nullptr;
    std::string imagePath;
};

class TImageSum;
class TImageSpread;

// How a run of many photographs goes and where its images go.
struct TUnwarpRun {
    TUnwarpFrame frame;
    // Worker threads (0: all cores). The calling thread only waits for them,
    // calling progress every 15 ms or so.
    unsigned threads = 0;
    // Photographs worked on at once, each with its decoded source and its
    // output frame (0: one more than the threads).
    int photographsAtOnce = 0;
    // Once set, no task starts, the rows at hand end and EvekStopped is
    // raised; delivered images stay delivered.
    const std::atomic<bool>* stop = nullptr;
    // From the calling thread: `done` specimens delivered or passed over (a
    // specimen without photograph passes at once) and the share, 0..1, of
    // the next one unwarped.
    std::function<void(int done, double share)> progress;
    // Every image is added here, in the order of the specimens.
    TImageSum* sum = nullptr;
    // And here with the pixels it covers.
    TImageSpread* spread = nullptr;
    // Each image as soon as it is complete (and added to the sum), on a
    // worker thread; calls for different specimens may overlap. A specimen without photograph gets no call. When the
    // call keeps no copy of the image, its frame serves the next photograph.
    std::function<void(int specimen, const QImage& image)> deliver;
};

// What a run needs in memory at once: `photographs` sources of up to
// sourcePixels pixels with their output frames, the sums when `sum`, and
// when `spread` the spread with each photograph's coverage.
std::int64_t UnwarpRunBytes(
    TUnwarpFrame frame, std::int64_t sourcePixels, int photographs, bool sum, bool spread = false);

// Unwarps the photographs of the jobs onto Ref with the factored spline
// matrix L and its index (ComputeLMatrix of Ref): one pipeline over a pool
// of worker threads that decodes the photographs, computes each one's spline
// coefficients, unwarps it band by band of rows and hands it on, so that no
// thread idles while photographs remain. The images are those of
// UnwarpImage, byte for byte, whatever the number of threads. The first error
// in the order of the specimens (an image file, the spline, deliver or a
// callback) is raised once the threads have ended; the specimens before it
// are delivered, none after it.
void UnwarpSpecimens(const TSpecimen& Ref, const Tmatrix& L, const TiVect& index, const std::vector<TUnwarpJob>& jobs,
    const TUnwarpRun& run);

} // namespace vek
