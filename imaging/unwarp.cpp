#include "imaging/unwarp.h"

#include "imaging/imagefiles.h"
#include "imaging/pixels.h"
#include "imaging/splinekernel.h"
#include "imaging/workers.h"
#include "model/exception.h"
#include "model/specimen.h"
#include "numerics/matrix.h"
#include "numerics/tps.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace vek {

namespace {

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
    // black outside. In doubles, so that no value of the spline overflows
    // an integer.
    void copy(uchar* out, int x, double u, double v) const
    {
        const double c = std::nearbyint(u);
        const double d = height - std::nearbyint(v) - 1;
        uchar* o = out + 3 * static_cast<size_t>(x);
        if (c >= 0 && c < width && d >= 0 && d < height)
            std::memcpy(o, bits + static_cast<qsizetype>(d) * bytesPerLine + 3 * static_cast<qsizetype>(c), 3);
        else
            o[0] = o[1] = o[2] = 0;
    }
};

void checkFrameSize(double w, double h)
{
    if (!(w >= 0 && h >= 0 && w <= MaxImagePixels && h <= MaxImagePixels && w * h <= MaxImagePixels))
        throw EvekException("The unwarped images would be " + SizeText(w, h) + " pixels, beyond the limit of "
            + std::to_string(MaxImagePixels / 1000000) + " megapixels.");
}

} // namespace

TUnwarpFrame UnwarpFrame(double aveImageWidth, double aveImageHeight, double refXMax, double refYMax)
{
    double w = std::nearbyint(aveImageWidth);
    double h = std::nearbyint(aveImageHeight);
    if (refXMax > w)
        w = std::nearbyint(refXMax + 5);
    if (refYMax > h)
        h = std::nearbyint(refYMax + 5);
    checkFrameSize(w, h);
    return {static_cast<int>(w), static_cast<int>(h)};
}

QImage UnwarpImageReference(const TSpecimen& Ref, const Txy& coeff, const QImage& src, TUnwarpFrame frame)
{
    if (frame.OutWidth <= 0 || frame.OutHeight <= 0)
        return {};
    checkFrameSize(frame.OutWidth, frame.OutHeight);
    const QImage source = As24(src);
    const TSourcePixels pixels(source);
    QImage result = NewImage24(frame.OutWidth, frame.OutHeight);
    for (int r = frame.OutHeight - 1; r >= 0; --r) {
        const double y = frame.OutHeight - r - 1;
        uchar* row = result.scanLine(r);
        for (int x = 0; x < frame.OutWidth; ++x) {
            Tcoords uv {0, 0};
            EvaluateSpline(Ref, &coeff, {static_cast<double>(x), y}, uv);
            pixels.copy(row, x, uv[0], uv[1]);
        }
    }
    return result;
}

QImage UnwarpImage(
    const TSpecimen& Ref, const Txy& coeff, const QImage& src, TUnwarpFrame frame, const TUnwarpControl& control)
{
    if (frame.OutWidth <= 0 || frame.OutHeight <= 0)
        return {};
    checkFrameSize(frame.OutWidth, frame.OutHeight);
    const int width = frame.OutWidth;
    const int height = frame.OutHeight;
    // Raises the errors of unsuitable arguments (no 2-D landmarks, too few
    // coefficients) here, before any thread starts.
    Tcoords probe {0, 0};
    EvaluateSpline(Ref, &coeff, {0.0, height - 1.0}, probe);

    const int n = static_cast<int>(Ref.nLM());
    std::vector<double> px(static_cast<size_t>(n)), py(px.size()), w1(px.size()), w2(px.size()), wmax(px.size());
    const Tcoords* p = n > 0 ? Ref.xy()->raw() : nullptr;
    const Tcoords* w = coeff.raw();
    for (size_t j = 0; j < px.size(); ++j) {
        px[j] = p[j][0];
        py[j] = p[j][1];
        w1[j] = w[j][0];
        w2[j] = w[j][1];
        wmax[j] = std::max(std::fabs(w1[j]), std::fabs(w2[j]));
    }
    TSplineKernel kernel;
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

    const QImage source = As24(src);
    const TSourcePixels pixels(source);
    kernel.srcWidth = source.width();
    kernel.srcHeight = source.height();
    kernel.bytesPerLine = static_cast<double>(source.bytesPerLine());
    QImage result = NewImage24(width, height);
    // Taken once here: scanLine() of a non-const image is not for several
    // threads at once.
    uchar* const outBits = result.bits();
    const qsizetype outBytesPerLine = result.bytesPerLine();

    auto row = [&](int r) {
        const size_t buffer = static_cast<size_t>(width) + SplineRowPadding;
        std::vector<std::int64_t> offsets(buffer);
        std::vector<double> dy2(static_cast<size_t>(n) + 1);
        const double y = height - r - 1;
        SplineRow(kernel, y, width, offsets.data(), dy2.data());
        uchar* out = outBits + r * outBytesPerLine;
        for (int x = 0; x < width; ++x) {
            const std::int64_t offset = offsets[static_cast<size_t>(x)];
            uchar* o = out + 3 * static_cast<size_t>(x);
            if (offset >= 0) {
                std::memcpy(o, pixels.bits + offset, 3);
            } else if (offset == SplineOffsetBlack) {
                o[0] = o[1] = o[2] = 0;
            } else {
                Tcoords uv {0, 0};
                EvaluateSpline(Ref, &coeff, {static_cast<double>(x), y}, uv);
                pixels.copy(out, x, uv[0], uv[1]);
            }
        }
    };
    ParallelFor(height, control.threads, row, [&](int done) { TickControl(control, done, height); });
    if (control.progress)
        control.progress(height, height);
    return result;
}

namespace {

// Decodes one photograph on a thread of its own while the caller works.
class TBackgroundDecode {
public:
    TBackgroundDecode() = default;
    TBackgroundDecode(const TBackgroundDecode&) = delete;
    TBackgroundDecode& operator=(const TBackgroundDecode&) = delete;
    ~TBackgroundDecode() { join(); }

    void start(const std::string& path)
    {
        join();
        Fpath = path;
        Fdone = false;
        Ferror = nullptr;
        try {
            Fthread = std::thread([this] {
                decodeNow();
                std::lock_guard lock(Fmutex);
                Fdone = true;
                Fcv.notify_one();
            });
        } catch (const std::system_error&) {
            Fdone = true; // no thread to spare: take() decodes in place
            Fdeferred = true;
        }
    }

    // The decoded image; the decoding's error is raised here. The caller's
    // messages keep being processed while it waits.
    QImage take(const TUnwarpControl& control)
    {
        for (;;) {
            std::unique_lock lock(Fmutex);
            if (Fcv.wait_for(lock, std::chrono::milliseconds(15), [this] { return Fdone; }))
                break;
            lock.unlock();
            if (control.processMessages)
                control.processMessages();
        }
        join();
        if (Fdeferred) {
            Fdeferred = false;
            decodeNow();
        }
        if (Ferror)
            std::rethrow_exception(std::exchange(Ferror, nullptr));
        return std::move(Fimage);
    }

private:
    void decodeNow()
    {
        try {
            Fimage = LoadImage24(Fpath);
        } catch (...) {
            Ferror = std::current_exception();
        }
    }
    void join()
    {
        if (Fthread.joinable())
            Fthread.join();
    }

    std::string Fpath;
    QImage Fimage;
    std::exception_ptr Ferror;
    std::thread Fthread;
    std::mutex Fmutex;
    std::condition_variable Fcv;
    bool Fdone = false;
    bool Fdeferred = false;
};

} // namespace

void UnwarpSpecimens(const TSpecimen& Ref, const Tmatrix& L, const TiVect& index, const std::vector<TUnwarpJob>& jobs,
    TUnwarpFrame frame, const TUnwarpControl& control,
    const std::function<void(int specimen, std::unique_ptr<QImage> image)>& deliver)
{
    const int count = static_cast<int>(jobs.size());
    auto nextWithImage = [&](int from) {
        while (from < count && jobs[static_cast<size_t>(from)].imagePath.empty())
            ++from;
        return from;
    };
    Txy W(static_cast<int>(Ref.nLM()) + 3);
    TBackgroundDecode decoder;
    if (const int first = nextWithImage(0); first < count)
        decoder.start(jobs[static_cast<size_t>(first)].imagePath);
    for (int i = 0; i < count; ++i) {
        const TUnwarpJob& job = jobs[static_cast<size_t>(i)];
        if (job.imagePath.empty()) {
            deliver(i, nullptr);
            continue;
        }
        if (!job.specimen)
            throw std::invalid_argument("UnwarpSpecimens: a job without its specimen");
        SplineCoefficients(*job.specimen, L, index, W);
        QImage source = decoder.take(control);
        if (const int next = nextWithImage(i + 1); next < count)
            decoder.start(jobs[static_cast<size_t>(next)].imagePath);
        QImage result = UnwarpImage(Ref, W, source, frame, control);
        source = QImage();
        deliver(i, std::make_unique<QImage>(std::move(result)));
    }
}

} // namespace vek
