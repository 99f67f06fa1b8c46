/*
 * Makes images of shapes by warping an average image with a thin-plate spline from the consensus
 * landmarks to another shape's landmarks. This runs at full size in MorphImage, or on a shrunken
 * copy with rescaled landmarks for previews. Animated GIFs take their palette once from one source
 * image and map each frame through it row by row in parallel. The palette is the image's own
 * colours when they fit in one byte; otherwise it comes from median cut plus Lloyd passes, with
 * ordered dithering. Each frame writes only the box that changed, into a file that WriteFileAtomic
 * replaces only on success. Per-group image sums are guarded by one mutex per group.
 */
#include "imaging/morph.h"

#include "fileio/atomicfile.h"
#include "imaging/average.h"
#include "imaging/pictures.h"
#include "imaging/pixels.h"
#include "imaging/unwarp.h"
#include "model/exception.h"
#include "model/specimen.h"
#include "model/vectors.h"
#include "numerics/matrix.h"
#include "numerics/shapevariation.h"
#include "numerics/tps.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <numeric>

namespace vek {

namespace {

// The comparison is exact, coordinate by coordinate. It returns false when the counts differ or
// either specimen lacks coordinates, so the warp is skipped only for a shape identical to the
// consensus.
bool sameLandmarks(const TSpecimen& a, const TSpecimen& b)
{
    if (a.nLM() != b.nLM() || !a.xy() || !b.xy())
        return false;
    const Tcoords* p = a.xy()->raw();
    const Tcoords* q = b.xy()->raw();
    for (unsigned i = 0; i < a.nLM(); ++i)
        if (p[i][0] != q[i][0] || p[i][1] != q[i][1])
            return false;
    return true;
}

// The source image warped so that the landmarks `from` (in source) land on
// `to` (in the result, of the given size).
QImage warp(
    const QImage& source, const TSpecimen& from, const TSpecimen& to, TUnwarpFrame frame, const TUnwarpControl& control)
{
    std::unique_ptr<Tmatrix> L;
    std::unique_ptr<TiVect> index;
    // The spline is set up on the result's landmarks `to` and fitted to the source positions
    // `from`. W has nLM + 3 rows, the extra three holding the affine part.
    ComputeLMatrix(to, L, index);
    Txy W(static_cast<int>(to.nLM()) + 3);
    SplineCoefficients(from, *L, *index, W);
    return UnwarpImage(to, W, source, frame, control);
}

void checkLandmarks(const TSpecimen& consensus, const TSpecimen& shape)
{
    // This runs before any warp, so a shape with the wrong landmark count is refused with a
    // message rather than reaching the spline.
    if (shape.nLM() != consensus.nLM())
        throw EvekException("The shape has " + std::to_string(shape.nLM()) + " landmarks; the consensus has "
            + std::to_string(consensus.nLM()) + ".");
}

} // namespace

QImage MorphImage(
    const QImage& average, const TSpecimen& consensus, const TSpecimen& shape, const TUnwarpControl& control)
{
    checkLandmarks(consensus, shape);
    if (sameLandmarks(consensus, shape))
        return As24(average);
    return warp(average, consensus, shape, {average.width(), average.height()}, control);
}

// ---------------------------------------------------------------------------
// The preview

TMorphPreview::TMorphPreview(const QImage& average, const TSpecimen& consensus, int maxSide)
{
    const int w = average.width(), h = average.height();
    // The factor never exceeds 1, so the preview is never enlarged, and a maxSide below 1 counts
    // as 1. For example, a 2000 x 1000 average with maxSide 500 gives f = 0.25 and a 500 x 250
    // image.
    const double f = std::min(1.0, static_cast<double>(std::max(maxSide, 1)) / std::max({w, h, 1}));
    const int rw = std::max(1, static_cast<int>(std::nearbyint(w * f)));
    const int rh = std::max(1, static_cast<int>(std::nearbyint(h * f)));
    const QImage source = As24(average);
    FReduced
        = rw == w && rh == h ? source : As24(source.scaled(rw, rh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    FScaleX = w > 0 ? static_cast<double>(rw) / w : 1;
    FScaleY = h > 0 ? static_cast<double>(rh) / h : 1;
    // The full-size consensus is kept for the identity test in frame; the reduced one drives the
    // preview warp.
    consensus.CopyTo(FConsensus);
    FReducedConsensus = reducedCopy(consensus);
}

TMorphPreview::~TMorphPreview() = default;

void TMorphPreview::reduce(const double in[2], double out[2]) const
{
    // Pixel centres lie at whole coordinates in both images.
    out[0] = (in[0] + 0.5) * FScaleX - 0.5;
    // At a scale of 0.25, source pixel 0 maps to -0.375 and pixel 3 to 0.375, so the four source
    // pixels sit symmetrically around reduced pixel 0.
    out[1] = (in[1] + 0.5) * FScaleY - 0.5;
}

std::unique_ptr<TSpecimen> TMorphPreview::reducedCopy(const TSpecimen& s) const
{
    std::vector<Tcoords> points(s.nLM());
    for (unsigned i = 0; i < s.nLM(); ++i) {
        // GetXY counts landmarks from 1.
        const Tcoords p = s.GetXY(i + 1);
        reduce(p.data(), points[i].data());
    }
    return TSpecimen::fromPoints(std::move(points));
}

QImage TMorphPreview::frame(const TSpecimen& shape, unsigned threads) const
{
    // The count check and identity test use the full-size consensus, so a preview of the consensus
    // returns the reduced image unwarped. Only the thread count is passed to the warp.
    checkLandmarks(*FConsensus, shape);
    if (sameLandmarks(*FConsensus, shape))
        return FReduced;
    TUnwarpControl control;
    control.threads = threads;
    return warp(FReduced, *FReducedConsensus, *reducedCopy(shape), {FReduced.width(), FReduced.height()}, control);
}

// ---------------------------------------------------------------------------
// The palette of an animation

namespace {

using TColour = std::array<int, 3>;

// With black added in front, a palette has at most 256 entries, so an index fits in one byte.
constexpr int PaletteColours = 255; // besides black

// The 8 x 8 Bayer threshold matrix.
constexpr int Bayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
};

// The channels are packed into 24 bits, so black is key 0. The exact table therefore stores key +
// 1, leaving 0 free to mark an empty slot.
std::uint32_t key(const uchar* p) { return std::uint32_t {p[0]} << 16 | std::uint32_t {p[1]} << 8 | p[2]; }

double distance2(const double a[3], const TColour& b)
{
    double s = 0;
    for (int c = 0; c < 3; ++c)
        s += (a[c] - b[static_cast<size_t>(c)]) * (a[c] - b[static_cast<size_t>(c)]);
    return s;
}

// One cell of the colour histogram (5 bits a channel): its pixels' count and
// sums.
struct TBin {
    // count is the number of pixels falling in the cell, and sum holds their channel totals. mean
    // is filled only for cells that have pixels.
    std::int64_t count = 0;
    std::int64_t sum[3] = {0, 0, 0};
    double mean[3] = {0, 0, 0};
};

// Median cut: the box of bins with the largest squared error is split at
// the weighted median of its widest channel, until there are `target` boxes.
std::vector<TColour> medianCut(const std::vector<TBin>& bins, int target)
{
    std::vector<std::vector<int>> boxes(1);
    boxes[0].resize(bins.size());
    std::iota(boxes[0].begin(), boxes[0].end(), 0);
    struct TStats {
        double sse = 0;
        int axis = 0;
    };
    // For each axis the error is the count-weighted variance sum m2 - m*m/w; sse adds the three,
    // and axis is the one with the largest. Two bins of one pixel at 0 and 10 give 100 - 50 = 50.
    auto stats = [&bins](const std::vector<int>& box) {
        TStats s;
        double best = -1;
        for (int a = 0; a < 3; ++a) {
            double w = 0, m = 0, m2 = 0;
            for (int i : box) {
                const TBin& b = bins[static_cast<size_t>(i)];
                w += static_cast<double>(b.count);
                m += b.count * b.mean[a];
                m2 += b.count * b.mean[a] * b.mean[a];
            }
            const double e = w > 0 ? m2 - m * m / w : 0;
            s.sse += e;
            if (e > best) {
                best = e;
                s.axis = a;
            }
        }
        return s;
    };
    std::vector<TStats> boxStats {stats(boxes[0])};
    while (static_cast<int>(boxes.size()) < target) {
        int pick = -1;
        // Only boxes with two or more bins and some spread can be split. When none is left, the
        // loop stops, and fewer than `target` colours come back.
        for (size_t k = 0; k < boxes.size(); ++k)
            if (boxes[k].size() > 1 && boxStats[k].sse > 0
                && (pick < 0 || boxStats[k].sse > boxStats[size_t(pick)].sse))
                pick = static_cast<int>(k);
        if (pick < 0)
            break;
        std::vector<int>& box = boxes[static_cast<size_t>(pick)];
        const int a = boxStats[static_cast<size_t>(pick)].axis;
        // Ties on the mean are broken by bin index, so the split is the same on every run.
        std::sort(box.begin(), box.end(), [&bins, a](int x, int y) {
            const double u = bins[static_cast<size_t>(x)].mean[a], v = bins[static_cast<size_t>(y)].mean[a];
            return u < v || (u == v && x < y);
        });
        std::int64_t total = 0;
        for (int i : box)
            total += bins[static_cast<size_t>(i)].count;
        std::int64_t run = 0;
        size_t cut = 0;
        // The lower part grows while it holds at most half the pixels, and it never takes the last
        // bin. Counts 5,1,1,1 reach no step (cut becomes 1 below), giving {5} and {1,1,1}; counts
        // 1,1,1,5 give {1,1,1} and {5}.
        while (cut + 1 < box.size() && 2 * (run + bins[static_cast<size_t>(box[cut])].count) <= total)
            run += bins[static_cast<size_t>(box[cut++])].count;
        cut = std::max<size_t>(cut, 1);
        std::vector<int> upper(box.begin() + static_cast<std::ptrdiff_t>(cut), box.end());
        box.resize(cut);
        boxStats[static_cast<size_t>(pick)] = stats(box);
        boxStats.push_back(stats(upper));
        boxes.push_back(std::move(upper));
    }
    std::vector<TColour> colours;
    for (const auto& box : boxes) {
        std::int64_t n = 0, s[3] = {0, 0, 0};
        for (int i : box) {
            const TBin& b = bins[static_cast<size_t>(i)];
            n += b.count;
            for (int c = 0; c < 3; ++c)
                s[c] += b.sum[c];
        }
        // Each colour is the pixel-weighted mean of the box's raw sums, not of the bin means,
        // rounded to whole values.
        if (n > 0)
            colours.push_back({static_cast<int>(std::nearbyint(static_cast<double>(s[0]) / n)),
                static_cast<int>(std::nearbyint(static_cast<double>(s[1]) / n)),
                static_cast<int>(std::nearbyint(static_cast<double>(s[2]) / n))});
    }
    return colours;
}

// Lloyd's iterations over the bins: each colour moves to the mean of the
// pixels nearest to it; black (entry 0) stays.
void refine(const std::vector<TBin>& bins, std::vector<TColour>& palette, int passes)
{
    const size_t n = palette.size();
    std::vector<std::int64_t> count(n), sum(3 * n);
    for (int pass = 0; pass < passes; ++pass) {
        std::fill(count.begin(), count.end(), 0);
        std::fill(sum.begin(), sum.end(), 0);
        // Each bin goes to its nearest entry by its mean, black included. Pixels that choose black
        // are counted but never move it, since the update starts at entry 1.
        for (const TBin& b : bins) {
            size_t best = 0;
            double bestD = distance2(b.mean, palette[0]);
            for (size_t e = 1; e < n; ++e) {
                const double d = distance2(b.mean, palette[e]);
                if (d < bestD) {
                    bestD = d;
                    best = e;
                }
            }
            count[best] += b.count;
            for (int c = 0; c < 3; ++c)
                sum[3 * best + static_cast<size_t>(c)] += b.sum[c];
        }
        // An entry that drew no pixels in this pass keeps its colour.
        for (size_t e = 1; e < n; ++e)
            if (count[e] > 0)
                for (int c = 0; c < 3; ++c)
                    palette[e][static_cast<size_t>(c)] = static_cast<int>(
                        std::nearbyint(static_cast<double>(sum[3 * e + static_cast<size_t>(c)]) / count[e]));
    }
}

// The colours of an animation and the way from a pixel to one of them.
class TGifPalette {
public:
    explicit TGifPalette(const QImage& source, unsigned threads);

    const std::vector<TColour>& colours() const { return FColours; }
    // Row y of an image (3 bytes a pixel) as palette indices.
    void mapRow(const uchar* in, int width, int y, std::uint8_t* out) const;

private:
    void buildTable(unsigned threads);
    std::uint8_t nearest(int r, int g, int b) const
    {
        return FTable[static_cast<size_t>((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2))];
    }
    int exactIndex(std::uint32_t k) const;

    std::vector<TColour> FColours; // black first
    // True when the palette holds every colour of the palette source; rows are then mapped by
    // lookup without dithering.
    bool FExact = false;
    // The exact colours: open addressing on key + 1 (0 marks a free slot).
    std::vector<std::uint32_t> FKeys;
    // FIndex parallels FKeys, giving the palette entry of the key in the same slot.
    std::vector<std::uint8_t> FIndex;
    std::vector<std::uint8_t> FTable; // 6 bits a channel -> nearest colour
    // One offset for each of the 64 Bayer thresholds; all stay 0 in exact mode.
    int FOffsets[64] = {};
};

// At most 256 keys are ever stored in 4096 slots, so the probing in insert and exactIndex always
// reaches a free slot.
constexpr size_t ExactSlots = 4096;

TGifPalette::TGifPalette(const QImage& source, unsigned threads)
{
    const QImage image = As24(source);
    // The image's own colours, when they fit.
    FKeys.assign(ExactSlots, 0);
    FIndex.assign(ExactSlots, 0);
    FColours.clear();
    auto insert = [this](std::uint32_t k) {
        size_t slot = (k * 2654435761u) % ExactSlots;
        while (FKeys[slot] != 0 && FKeys[slot] != k + 1)
            slot = (slot + 1) % ExactSlots;
        if (FKeys[slot] == 0) {
            FKeys[slot] = k + 1;
            FIndex[slot] = static_cast<std::uint8_t>(FColours.size());
            FColours.push_back({int(k >> 16), int(k >> 8 & 0xFF), int(k & 0xFF)});
        }
    };
    insert(0); // black is entry 0
    FExact = true;
    // The scan ends at the first colour beyond the 256 entries, leaving the colours found so far
    // to be replaced below.
    for (int y = 0; y < image.height() && FExact; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (exactIndex(key(row + 3 * x)) >= 0)
                continue;
            if (FColours.size() > PaletteColours) {
                FExact = false;
                break;
            }
            insert(key(row + 3 * x));
        }
    }
    if (!FExact) {
        // The histogram has 5 bits per channel, 32768 cells in all, indexed by the top 5 bits of
        // red, green and blue.
        std::vector<TBin> all(32768);
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                const uchar* p = row + 3 * x;
                TBin& b = all[static_cast<size_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3))];
                ++b.count;
                for (int c = 0; c < 3; ++c)
                    b.sum[c] += p[c];
            }
        }
        std::vector<TBin> bins;
        for (TBin& b : all)
            if (b.count > 0) {
                for (int c = 0; c < 3; ++c)
                    b.mean[c] = static_cast<double>(b.sum[c]) / b.count;
                bins.push_back(b);
            }
        // Black is put in front in this mode too, so entry 0 is black either way.
        FColours = {{0, 0, 0}};
        for (const TColour& c : medianCut(bins, PaletteColours))
            FColours.push_back(c);
        refine(bins, FColours, 4);
        // The dither spreads each pixel over three quarters of the mean
        // distance between neighbouring colours: enough to break the bands
        // of smooth shading, little enough to keep the grain fine. (The
        // example study's average, blurred over 3 x 3 pixels, comes out at
        // 48.3 dB against 48.0 undithered, with bands, and 47.4 at the full
        // distance.)
        double spacing = 0;
        for (size_t e = 1; e < FColours.size(); ++e) {
            double nearestD = 1e300;
            const double p[3] = {double(FColours[e][0]), double(FColours[e][1]), double(FColours[e][2])};
            for (size_t o = 1; o < FColours.size(); ++o)
                if (o != e)
                    nearestD = std::min(nearestD, distance2(p, FColours[o]));
            // With black and a single colour, no other colour exists to measure against, so the
            // spacing stays 0 and the pixels are not dithered.
            spacing += FColours.size() > 2 ? std::sqrt(nearestD) : 0;
        }
        spacing /= std::max<size_t>(FColours.size() - 1, 1);
        for (int t = 0; t < 64; ++t)
            FOffsets[t] = static_cast<int>(std::nearbyint(((t + 0.5) / 64 - 0.5) * 0.75 * spacing));
    }
    buildTable(threads);
}

int TGifPalette::exactIndex(std::uint32_t k) const
{
    // The probe starts at the same slot as insert and stops at the first free slot, which means
    // the key is absent.
    size_t slot = (k * 2654435761u) % ExactSlots;
    while (FKeys[slot] != 0) {
        if (FKeys[slot] == k + 1)
            return FIndex[slot];
        slot = (slot + 1) % ExactSlots;
    }
    return -1;
}

// The nearest colour of every 6-bit cell, searched among the colours that
// can be nearest anywhere in the cell's block of 4 x 4 x 4 cells (those
// whose least distance to the block is within the smallest greatest
// distance of any colour); ties go to the first colour, as a full search
// would give them.
void TGifPalette::buildTable(unsigned threads)
{
    FTable.assign(size_t {1} << 18, 0);
    const size_t n = FColours.size();
    // Each task fills the 4 red cells of one block row, so no two tasks write the same entries of
    // FTable.
    ParallelFor(16, threads,
        [&](int br) {
            std::vector<size_t> candidates;
            for (int bg = 0; bg < 16; ++bg)
                for (int bb = 0; bb < 16; ++bb) {
                    const int block[3] = {br, bg, bb};
                    double lo[3], hi[3];
                    for (int c = 0; c < 3; ++c) {
                        // A 6-bit cell c covers values 4c to 4c + 3 with its centre at 4c + 1.5. A
                        // block of 4 cells spans 16 values, its cell centres running from lo to lo
                        // + 12.
                        lo[c] = 16.0 * block[c] + 1.5; // the centres of its cells
                        hi[c] = lo[c] + 12;
                    }
                    std::vector<double> minD(n);
                    double minMax = 1e300;
                    for (size_t e = 0; e < n; ++e) {
                        double dmin = 0, dmax = 0;
                        for (int c = 0; c < 3; ++c) {
                            const double v = FColours[e][static_cast<size_t>(c)];
                            const double below = v < lo[c] ? lo[c] - v : v > hi[c] ? v - hi[c] : 0;
                            const double far = std::max(std::fabs(v - lo[c]), std::fabs(v - hi[c]));
                            dmin += below * below;
                            dmax += far * far;
                        }
                        minD[e] = dmin;
                        minMax = std::min(minMax, dmax);
                    }
                    candidates.clear();
                    // A colour whose nearest point of the block is farther than some colour's
                    // farthest point can never be nearest inside the block. The colour that sets
                    // minMax always passes, so candidates is never empty.
                    for (size_t e = 0; e < n; ++e)
                        if (minD[e] <= minMax)
                            candidates.push_back(e);
                    for (int r = 4 * br; r < 4 * br + 4; ++r)
                        for (int g = 4 * bg; g < 4 * bg + 4; ++g)
                            for (int b = 4 * bb; b < 4 * bb + 4; ++b) {
                                const double p[3] = {4.0 * r + 1.5, 4.0 * g + 1.5, 4.0 * b + 1.5};
                                // Candidates are in palette order, and only a strictly smaller
                                // distance replaces the best, so ties keep the lower index.
                                size_t best = candidates[0];
                                double bestD = distance2(p, FColours[best]);
                                for (size_t e : candidates) {
                                    const double d = distance2(p, FColours[e]);
                                    if (d < bestD) {
                                        bestD = d;
                                        best = e;
                                    }
                                }
                                FTable[static_cast<size_t>(r << 12 | g << 6 | b)] = static_cast<std::uint8_t>(best);
                            }
                }
        },
        {});
}

void TGifPalette::mapRow(const uchar* in, int width, int y, std::uint8_t* out) const
{
    if (FExact) {
        for (int x = 0; x < width; ++x) {
            const uchar* p = in + 3 * x;
            const int e = exactIndex(key(p));
            // Frames other than the palette source can hold colours the exact table lacks; those
            // fall back to the nearest entry.
            out[x] = e >= 0 ? static_cast<std::uint8_t>(e) : nearest(p[0], p[1], p[2]);
        }
        return;
    }
    // The threshold is picked by row y and column x modulo 8, so the pattern repeats every 8
    // pixels in both directions.
    const int* bayer = Bayer[y & 7];
    for (int x = 0; x < width; ++x) {
        const uchar* p = in + 3 * x;
        if ((p[0] | p[1] | p[2]) == 0) {
            out[x] = 0; // black, as the warp leaves it outside the average, stays black
            continue;
        }
        const int o = FOffsets[bayer[x & 7]];
        out[x] = nearest(std::clamp(p[0] + o, 0, 255), std::clamp(p[1] + o, 0, 255), std::clamp(p[2] + o, 0, 255));
    }
}

// ---------------------------------------------------------------------------
// The GIF stream

struct TGifSink {
    int fd = -1;
    // error holds the first write failure; after it, every write reports 0 bytes, so the encoder
    // fails and failGif can report this message instead of its own.
    std::string error;
};

extern "C" int gifSinkWrite(GifFileType* gif, const GifByteType* buf, int n)
{
    auto* sink = static_cast<TGifSink*>(gif->UserData);
    if (!sink->error.empty())
        return 0;
    // A negative count is written as 0 bytes. Success returns n, as the encoder expects.
    sink->error = WriteAll(sink->fd, buf, static_cast<size_t>(std::max(n, 0)));
    return sink->error.empty() ? n : 0;
}

struct TMapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

[[noreturn]] void failGif(const TGifSink& sink, int code)
{
    if (!sink.error.empty())
        throw EvekException(sink.error);
    const char* text = GifErrorString(code);
    // A code without a string gets a fixed text.
    throw EvekException(text ? text : "the GIF encoder failed");
}

// Writes the frames to fd as they are made.
void writeGif(int fd, const QImage& paletteSource, int count, const std::function<QImage(int)>& frameAt, int delayCs,
    const TUnwarpControl& control)
{
    const TGifPalette palette(paletteSource, control.threads);
    const auto& colours = palette.colours();
    // GIF colour maps have a power-of-two size of 2 to 256: 5 colours give 8 and 256 give 256. The
    // entries past the palette are black.
    int mapSize = 2;
    while (mapSize < static_cast<int>(colours.size()))
        mapSize *= 2;
    std::unique_ptr<ColorMapObject, TMapFree> map(GifMakeMapObject(mapSize, nullptr));
    if (!map)
        throw EvekException("not enough memory");
    for (int e = 0; e < mapSize; ++e) {
        const TColour c = e < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(e)] : TColour {0, 0, 0};
        map->Colors[e]
            = {static_cast<GifByteType>(c[0]), static_cast<GifByteType>(c[1]), static_cast<GifByteType>(c[2])};
    }

    TGifSink sink {fd, {}};
    int error = 0;
    GifFileType* gif = EGifOpen(&sink, gifSinkWrite, &error);
    if (!gif)
        failGif(sink, error);
    struct TClose {
        // The guard holds a reference to gif, so setting gif to null below disarms it. On any
        // exception the file is still closed, and errors from that close are ignored.
        GifFileType*& gif;
        ~TClose()
        {
            int e = 0;
            if (gif)
                EGifCloseFile(gif, &e);
        }
    } closer {gif};
    auto check = [&](int result) {
        if (result == GIF_ERROR)
            failGif(sink, gif->Error);
    };

    int width = 0, height = 0;
    std::vector<std::uint8_t> previous, current;
    for (int i = 0; i < count; ++i) {
        // Progress is reported before each frame, and a stop request is honoured between frames as
        // well as inside the row mapping.
        TickControl(control, i, count);
        if (control.stopRequested())
            throw EvekStopped();
        const QImage frame = As24(frameAt(i));
        if (i == 0) {
            width = frame.width();
            height = frame.height();
            if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
                throw EvekException("a GIF frame holds 1 to 65,535 pixels a side, not " + SizeText(width, height));
            // The GIF89 version is set because the loop and timing extensions need it.
            EGifSetGifVersion(gif, true);
            check(EGifPutScreenDesc(gif, width, height, 8, 0, map.get()));
            // Played in a loop.
            check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
            check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"));
            // Sub-block 1 carries a 16-bit loop count of 0, which players take as endless
            // repetition.
            const unsigned char loop[3] = {1, 0, 0};
            check(EGifPutExtensionBlock(gif, 3, loop));
            check(EGifPutExtensionTrailer(gif));
        } else if (frame.width() != width || frame.height() != height) {
            throw EvekException("the frames of an animation differ in size: " + SizeText(width, height) + " and "
                + SizeText(frame.width(), frame.height()));
        }
        // The buffer keeps its size across frames, since all frames match the first, and every row
        // is overwritten by the mapping.
        current.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        ParallelFor(
            height, control.threads,
            [&](int y) {
                palette.mapRow(frame.constScanLine(y), width, y, current.data() + static_cast<size_t>(y) * width);
            },
            {}, control.stop);
        // Only the box where the frame differs from the one before.
        int left = 0, top = 0, right = width - 1, bottom = height - 1;
        if (i > 0) {
            left = width;
            top = height;
            right = -1;
            bottom = -1;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* a = current.data() + static_cast<size_t>(y) * width;
                const std::uint8_t* b = previous.data() + static_cast<size_t>(y) * width;
                if (std::memcmp(a, b, static_cast<size_t>(width)) == 0)
                    continue;
                top = std::min(top, y);
                bottom = y;
                int x0 = 0;
                // Both scans stop inside the row, because memcmp has already found a difference in
                // it.
                while (a[x0] == b[x0])
                    ++x0;
                int x1 = width - 1;
                while (a[x1] == b[x1])
                    --x1;
                left = std::min(left, x0);
                right = std::max(right, x1);
            }
            if (right < 0) // nothing changed: one pixel keeps the frame's time
                left = right = top = bottom = 0;
        }
        // Frames are not disposed, so pixels outside the changed box keep the previous frame's
        // values. The delay is in hundredths of a second, and there is no transparent colour.
        GraphicsControlBlock gcb {DISPOSE_DO_NOT, false, delayCs, NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        const size_t length = EGifGCBToExtension(&gcb, ext);
        check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), ext));
        // The frame is not interlaced and has no local colour map, so the global palette applies.
        check(EGifPutImageDesc(gif, left, top, right - left + 1, bottom - top + 1, false, nullptr));
        for (int y = top; y <= bottom; ++y)
            check(EGifPutLine(gif, current.data() + static_cast<size_t>(y) * width + left, right - left + 1));
        // After the swap, `previous` holds this frame's indices for the next comparison.
        std::swap(previous, current);
    }
    GifFileType* done = gif;
    // The guard is disarmed so the close happens once, here, where its error can still be
    // reported.
    gif = nullptr;
    if (EGifCloseFile(done, &error) == GIF_ERROR)
        failGif(sink, error);
    TickControl(control, count, count);
}

} // namespace

void SaveAnimatedGif(const std::string& path, const QImage& paletteSource, int count,
    const std::function<QImage(int)>& frame, int delayCs, const TUnwarpControl& control)
{
    if (count < 1)
        throw EvekException("An animation needs one frame at least.");
    // An exception is not let out of the callback. It is kept, and "failed" is returned so that
    // WriteFileAtomic discards the temporary file; the exception is raised again after the write
    // is over.
    std::exception_ptr failure;
    const std::string why = WriteFileAtomic(std::filesystem::path(path), [&](int fd, const std::filesystem::path&) {
        try {
            writeGif(fd, paletteSource, count, frame, delayCs, control);
            return std::string();
        } catch (...) {
            failure = std::current_exception(); // the temporary file goes, nothing is renamed
            return std::string("failed");
        }
    });
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const EvekStopped&) {
            throw;
        } catch (const EvekException& e) {
            throw EvekException("Cannot write " + path + ": " + e.what());
        } catch (const std::bad_alloc&) {
            throw EvekException("Cannot write " + path + ": not enough memory");
        }
    }
    // This is WriteFileAtomic's own failure, such as creating or renaming the file.
    if (!why.empty())
        throw EvekException("Cannot write " + path + ": " + why);
}

void SaveMorphGif(const std::string& path, const QImage& average, const TSpecimen& consensus,
    const TShapeVariation& pca, int component, const TMorphGif& options, const TUnwarpControl& control)
{
    if (options.Frames < 3 || options.Frames % 2 == 0)
        throw EvekException("The animation needs an odd number of frames, 3 at least, so that the middle one shows "
                            "the consensus; "
            + std::to_string(options.Frames) + " were asked for.");
    pca.StdDev(component); // a component the analysis does not have is refused before the file is touched
    const int last = options.Frames - 1;
    // Only the thread count and the stop are passed to each frame's warp. Progress is reported per
    // frame by writeGif with the caller's control.
    TUnwarpControl frameControl;
    frameControl.threads = control.threads;
    frameControl.stop = control.stop;
    SaveAnimatedGif(
        path, average, options.Frames,
        [&](int i) {
            // 2i - last is a whole number: the middle frame lies at exactly 0.
            const double sds = options.Sds * (2 * i - last) / last;
            const auto shape = ShapeInConsensusFrame(pca, consensus, *ShapeAlongComponent(pca, component, sds));
            return MorphImage(average, consensus, *shape, frameControl);
        },
        options.DelayCs, control);
}

// ---------------------------------------------------------------------------
// Groups

struct TGroupImageSums::TGroup {
    // Each group has its own mutex, so images of different groups are added concurrently. It is
    // mutable so the const count and average can lock it.
    mutable std::mutex mutex;
    TImageSum sum;
};

TGroupImageSums::TGroupImageSums(std::vector<int> groupOf, int groups) : FGroupOf(std::move(groupOf))
{
    // The groups are held through pointers because a mutex cannot be moved when the vector grows.
    for (int g = 0; g < groups; ++g)
        FGroups.push_back(std::make_unique<TGroup>());
}

TGroupImageSums::~TGroupImageSums() = default;

void TGroupImageSums::add(int specimen, const QImage& image)
{
    // at() throws for a specimen outside groupOf or a group number outside the groups made.
    const int g = FGroupOf.at(static_cast<size_t>(specimen));
    TGroup& group = *FGroups.at(static_cast<size_t>(g));
    std::lock_guard lock(group.mutex);
    group.sum.add(image);
}

int TGroupImageSums::count(int group) const
{
    const TGroup& g = *FGroups.at(static_cast<size_t>(group));
    std::lock_guard lock(g.mutex);
    return g.sum.count();
}

std::unique_ptr<QImage> TGroupImageSums::average(int group, const TUnwarpControl& control) const
{
    const TGroup& g = *FGroups.at(static_cast<size_t>(group));
    // The lock is held for the whole average, so additions to this group wait until it is done.
    std::lock_guard lock(g.mutex);
    return g.sum.average(g.sum.count(), control);
}

std::unique_ptr<QImage> AverageImagesOf(
    const TPicturesList& pictures, const std::vector<int>& entries, const TUnwarpControl& control)
{
    TImageSum sum;
    for (int i : entries) {
        if (control.stopRequested())
            throw EvekStopped();
        if (pictures.HasImage(i)) {
            const QImage image = pictures.get(i);
            // Only the first image found is checked: an empty first image ends the average with
            // null.
            if (sum.count() == 0 && (image.width() <= 0 || image.height() <= 0))
                return nullptr;
            sum.add(image);
        }
    }
    return sum.average(sum.count(), control);
}

} // namespace vek
