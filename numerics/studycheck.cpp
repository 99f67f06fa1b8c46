/*
 * Builds the shape part of the study check. CheckShapes validates the specimens and centres and
 * scales each into a TUnitShape. It then takes a unit consensus, either from the caller or from a
 * GPA of a working copy, and measures each shaped specimen's full Procrustes distance from the
 * complex least-squares fit of fitFactor and fitDistance. The median and scaled MAD of those
 * distances set the outlier limit. Each specimen is then tried mirrored and with bestSwaps' greedy
 * landmark exchanges; only outliers whose undone fault halves the distance are flagged. AddFlag
 * keeps each row's flags in kind order, and WriteStudyCheckCsv writes the finished table.
 */
#include "numerics/studycheck.h"

#include "model/exception.h"
#include "model/numfmt.h"
#include "model/progress.h"
#include "model/specimen.h"
#include "numerics/procrustes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

namespace vek {

namespace {

// Rounding alone must not mark a specimen as an outlier when the study's
// distances hardly vary (copies of one configuration, say): the limit lies
// at least this far above the median.
constexpr double MinOutlierExcess = 1e-6;

// A configuration centred and scaled to unit centroid size, as two arrays.
struct TUnitShape {
    std::vector<double> x, y;
};

// Centres and scales the specimen's landmarks into z; returns the centroid
// size, 0 when the configuration has none (the threshold of Centroids) or
// its coordinates are not all numbers.
double unitShape(const TSpecimen& s, TUnitShape& z)
{
    // The centroid is the plain mean of the landmarks; with no landmarks the sum of squares stays
    // 0 and the function returns 0 below.
    const unsigned n = s.nLM();
    const Tcoords* p = s.xy()->raw();
    z.x.resize(n);
    z.y.resize(n);
    double mx = 0, my = 0;
    for (unsigned i = 0; i < n; ++i) {
        mx += p[i][0];
        my += p[i][1];
    }
    mx /= n;
    my /= n;
    double ss = 0;
    for (unsigned i = 0; i < n; ++i) {
        z.x[i] = p[i][0] - mx;
        z.y[i] = p[i][1] - my;
        ss += z.x[i] * z.x[i] + z.y[i] * z.y[i];
    }
    // The negated comparison also catches a NaN sum. The limit is on the squared size, so a
    // centroid size below about 3.2e-8 counts as none. On this return z holds the centred,
    // unscaled coordinates.
    if (!(ss > 1e-15) || !std::isfinite(ss))
        return 0;
    const double size = std::sqrt(ss);
    for (unsigned i = 0; i < n; ++i) {
        z.x[i] /= size;
        z.y[i] /= size;
    }
    return size;
}

// The complex factor c = sum of y(i) conj(z(i)) of the least-squares fit
// c z of the unit shape z onto the unit shape y; mirrored, z is conjugated.
struct TFactor {
    double re = 0, im = 0;
};

TFactor fitFactor(const TUnitShape& z, const TUnitShape& y, bool mirrored)
{
    TFactor c;
    const double m = mirrored ? -1 : 1;
    for (size_t i = 0; i < z.x.size(); ++i) {
        const double zx = z.x[i], zy = m * z.y[i];
        c.re += y.x[i] * zx + y.y[i] * zy;
        c.im += y.y[i] * zx - y.x[i] * zy;
    }
    return c;
}

// The residual of that fit, summed point by point rather than as 1 - |c|^2,
// which would lose the small distances to cancellation.
double fitDistance(const TUnitShape& z, const TUnitShape& y, bool mirrored = false)
{
    // No translation term is needed: both shapes are centred, so the best fit is the rotation and
    // scaling c alone.
    const TFactor c = fitFactor(z, y, mirrored);
    const double m = mirrored ? -1 : 1;
    double rss = 0;
    for (size_t i = 0; i < z.x.size(); ++i) {
        const double zx = z.x[i], zy = m * z.y[i];
        const double dx = y.x[i] - (c.re * zx - c.im * zy);
        const double dy = y.y[i] - (c.re * zy + c.im * zx);
        rss += dx * dx + dy * dy;
    }
    return std::sqrt(rss);
}

// Exchanging landmarks a and b of z changes the fit factor by
// -(y(a) - y(b)) conj(z(a) - z(b)) and nothing else (centroid and size
// stay), so the best exchange is found without refitting: the one that
// leaves the largest |c|.
struct TPair {
    unsigned a, b;
    double dx, dy; // y(a) - y(b) of the consensus
};

struct TSwapResult {
    std::vector<std::pair<unsigned, unsigned>> pairs; // 0-based
    double distance = 0;
};

// z is taken by value, so the trial exchanges never reach the caller's shape. Each step picks the
// pair whose exchange gives the largest |c|, which for unit shapes is the smallest residual. It
// stops when no pair raises |c| or when the refitted distance does not fall below SwapStepRatio of
// the last accepted one: from 0.200 a step must reach below 0.150. A rejected exchange stays in
// the copy but is not recorded.
TSwapResult bestSwaps(TUnitShape z, const TUnitShape& y, const std::vector<TPair>& pairs, double distance)
{
    TSwapResult result;
    result.distance = distance;
    TFactor c = fitFactor(z, y, false);
    for (int step = 0; step < MaxSwapPairs; ++step) {
        double best = c.re * c.re + c.im * c.im;
        const TPair* chosen = nullptr;
        TFactor chosenC;
        for (const TPair& p : pairs) {
            const double zx = z.x[p.a] - z.x[p.b], zy = z.y[p.a] - z.y[p.b];
            // The change -(dx + i dy)(zx - i zy), expanded into its real and imaginary parts.
            const double re = c.re - (p.dx * zx + p.dy * zy);
            const double im = c.im - (p.dy * zx - p.dx * zy);
            const double m = re * re + im * im;
            if (m > best) {
                best = m;
                chosen = &p;
                chosenC = {re, im};
            }
        }
        if (!chosen)
            break;
        std::swap(z.x[chosen->a], z.x[chosen->b]);
        std::swap(z.y[chosen->a], z.y[chosen->b]);
        // The distance is recomputed point by point rather than from |c|, so the acceptance test
        // does not rest on the cancellation that 1 - |c|^2 suffers.
        const double d = fitDistance(z, y);
        if (!(d < SwapStepRatio * result.distance))
            break;
        c = chosenC;
        result.pairs.emplace_back(chosen->a, chosen->b);
        result.distance = d;
    }
    return result;
}

// Takes a copy because nth_element reorders it. It needs a non-empty vector, which CheckShapes
// ensures. For an even count the lower middle is the largest element left of mid: {4, 1, 3, 2}
// gives upper 3, lower 2, median 2.5.
double median(std::vector<double> v)
{
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    const double upper = v[mid];
    if (v.size() % 2 == 1)
        return upper;
    return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid)) + upper) / 2;
}

std::string fixed3(double x, char decimal) { return FormatFixed(x, 0, 3, decimal); }

// Pairs are shown 1-based, the last joined by " and ": {(2,3), (4,6), (0,1)} becomes "3-4, 5-7 and
// 1-2".
std::string pairText(const std::vector<std::pair<unsigned, unsigned>>& pairs)
{
    std::string s;
    for (size_t k = 0; k < pairs.size(); ++k) {
        if (k > 0)
            s += k + 1 == pairs.size() ? " and " : ", ";
        s += std::to_string(pairs[k].first + 1) + "-" + std::to_string(pairs[k].second + 1);
    }
    return s;
}

std::string swapReason(const std::vector<std::pair<unsigned, unsigned>>& pairs, double from, double to, char decimal)
{
    const std::string fall = "distance " + fixed3(from, decimal) + " falls to " + fixed3(to, decimal) + " when ";
    if (pairs.size() == 1)
        return "landmarks " + std::to_string(pairs[0].first + 1) + " and " + std::to_string(pairs[0].second + 1)
            + " swapped? " + fall + "they are exchanged";
    return "landmark pairs " + pairText(pairs) + " swapped? " + fall + "each pair is exchanged";
}

void checkTwoD(const TSpecimen& s, const std::string& what)
{
    // Any specimen without a 2-D coordinate array is refused with the same 3-D message.
    if (s.nDims() != 2 || !s.xy())
        throw EvekException(what + " has 3-D landmarks; the study check works on 2-D landmarks only.");
}

// The working copy for GPA: the specimens with a shape.
std::unique_ptr<TSpecimen> unitConsensusByGPA(const TdataList& data, const std::vector<bool>& hasShape)
{
    // Only specimens with a shape are copied, so the GPA never meets a configuration of zero size.
    // An empty copy yields null and the caller stops there, and a false return from ComputeGPA is
    // reported as out of memory. Only the consensus is kept; its size and placement do not matter,
    // as the caller rescales it with unitShape.
    TdataList work;
    for (int i = 0; i < data.Count(); ++i) {
        if (!hasShape[static_cast<size_t>(i)])
            continue;
        const Txy& p = *data[i].xy();
        work.Add(TSpecimen::fromPoints(std::vector<Tcoords>(p.raw(), p.raw() + p.n())));
    }
    if (work.empty())
        return nullptr;
    std::unique_ptr<TSpecimen> ref;
    std::unique_ptr<TdataList> aligned;
    TBounds bounds;
    TQuietProgress quiet;
    if (!ComputeGPA(AddProc(), '.', quiet, ref, work, aligned, bounds))
        throw EvekException("Out of memory allocating arrays");
    return ref;
}

void writeField(std::ostream& out, const std::string& s)
{
    // Quotes the field only when it holds a comma, quote, CR or LF, doubling inner quotes: a"b,c
    // becomes "a""b,c".
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        out << s;
        return;
    }
    out << '"';
    for (char ch : s) {
        if (ch == '"')
            out << '"';
        out << ch;
    }
    out << '"';
}

std::string csvNumber(double x, int decimals)
{
    // NaN, such as the distance of a row without shape, becomes an empty field. std::to_chars
    // ignores the locale, so the decimal is always a point: 0.0123456 with 6 decimals gives
    // 0.012346.
    if (!std::isfinite(x))
        return {};
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

} // namespace

const char* CheckFlagName(TCheckFlagKind kind)
{
    switch (kind) {
    case TCheckFlagKind::NoShape:
        return "no shape";
    case TCheckFlagKind::PhotoMissing:
        return "photograph missing";
    case TCheckFlagKind::PhotoUnreadable:
        return "photograph unreadable";
    case TCheckFlagKind::PhotoSize:
        return "photograph size";
    case TCheckFlagKind::LandmarkOutside:
        return "landmark outside";
    case TCheckFlagKind::ExifOrientation:
        return "EXIF orientation";
    case TCheckFlagKind::Reflected:
        return "reflected";
    case TCheckFlagKind::SwappedLandmarks:
        return "swapped landmarks";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

bool TCheckRow::hasFlag(TCheckFlagKind kind) const
{
    return std::any_of(Flags.begin(), Flags.end(), [kind](const TCheckFlag& f) { return f.Kind == kind; });
}

int TStudyCheck::FlaggedCount() const
{
    // An outlier with no flag does not count.
    return static_cast<int>(
        std::count_if(Rows.begin(), Rows.end(), [](const TCheckRow& r) { return !r.Flags.empty(); }));
}

void TStudyCheck::AddFlag(int index, TCheckFlagKind kind, std::string reason)
{
    // at() throws std::out_of_range for an index outside the rows. upper_bound places the new flag
    // after any of the same kind, so flags of one kind keep the order they were added.
    auto& flags = Rows.at(static_cast<size_t>(index)).Flags;
    const auto at = std::upper_bound(
        flags.begin(), flags.end(), kind, [](TCheckFlagKind k, const TCheckFlag& f) { return k < f.Kind; });
    flags.insert(at, TCheckFlag {kind, std::move(reason)});
}

TStudyCheck CheckShapes(const TdataList& data, const TSpecimen* consensus, char decimal)
{
    TStudyCheck check;
    const int nSpec = data.Count();
    // An empty data set gives an empty table with NaN statistics.
    if (nSpec == 0)
        return check;
    const unsigned n = data[0].nLM();
    // Every specimen is validated before any row is built, so an exception leaves no half-filled
    // table.
    for (int i = 0; i < nSpec; ++i) {
        const TSpecimen& s = data[i];
        checkTwoD(s, "Specimen " + std::to_string(i + 1));
        if (s.nLM() != n)
            throw EvekException("Specimen " + std::to_string(i + 1) + " has " + std::to_string(s.nLM())
                + " landmarks; the first has " + std::to_string(n) + ".");
    }

    std::vector<TUnitShape> shapes(static_cast<size_t>(nSpec));
    std::vector<bool> hasShape(static_cast<size_t>(nSpec));
    check.Rows.resize(static_cast<size_t>(nSpec));
    for (int i = 0; i < nSpec; ++i) {
        const TSpecimen& s = data[i];
        TCheckRow& row = check.Rows[static_cast<size_t>(i)];
        row.Number = i + 1;
        row.ID = s.ID();
        row.Photograph = s.ImageFn();
        // Csize is measured on the coordinates as given. A specimen without shape keeps its NaN
        // distance and takes no part in the statistics.
        row.Csize = unitShape(s, shapes[static_cast<size_t>(i)]);
        hasShape[static_cast<size_t>(i)] = row.Csize > 0;
        if (!hasShape[static_cast<size_t>(i)])
            check.AddFlag(i, TCheckFlagKind::NoShape,
                "the landmarks all lie at one position (or are not numbers): the specimen has no shape to compare");
    }

    TUnitShape y;
    if (consensus) {
        checkTwoD(*consensus, "The consensus configuration");
        if (consensus->nLM() != n)
            throw EvekException("The consensus configuration has " + std::to_string(consensus->nLM())
                + " landmarks; the specimens have " + std::to_string(n) + ".");
        // The consensus is brought to the same unit frame as the specimens, so its given position,
        // size and rotation drop out.
        if (unitShape(*consensus, y) == 0)
            throw EvekException("The landmarks of the consensus configuration all lie at the same position.");
    } else {
        const auto ref = unitConsensusByGPA(data, hasShape);
        // Null only when no specimen has a shape; every row is then already flagged no shape.
        if (!ref)
            return check;
        // Only the scaled coordinates left in y are used.
        unitShape(*ref, y);
    }

    std::vector<double> distances;
    distances.reserve(static_cast<size_t>(nSpec));
    for (int i = 0; i < nSpec; ++i) {
        if (hasShape[static_cast<size_t>(i)]) {
            const double d = fitDistance(shapes[static_cast<size_t>(i)], y);
            check.Rows[static_cast<size_t>(i)].Distance = d;
            distances.push_back(d);
        }
    }
    if (distances.empty())
        return check;
    // For example, a median of 0.050 and a MAD of 0.010 give a scaled MAD of 0.014826 and a limit
    // of 0.050 + 3 x 0.014826 = 0.094478. With identical copies the MAD is 0, and the limit is the
    // median plus MinOutlierExcess.
    check.MedianDistance = median(distances);
    for (double& d : distances)
        d = std::fabs(d - check.MedianDistance);
    check.ScaledMAD = MADScale * median(distances);
    check.OutlierLimit = check.MedianDistance + std::max(OutlierMADs * check.ScaledMAD, MinOutlierExcess);

    std::vector<TPair> pairs;
    // Every unordered pair is listed once with its consensus difference precomputed, n(n-1)/2 of
    // them: 45 for 10 landmarks.
    for (unsigned a = 0; a < n; ++a)
        for (unsigned b = a + 1; b < n; ++b)
            pairs.push_back({a, b, y.x[a] - y.x[b], y.y[a] - y.y[b]});

    for (int i = 0; i < nSpec; ++i) {
        TCheckRow& row = check.Rows[static_cast<size_t>(i)];
        if (!hasShape[static_cast<size_t>(i)])
            continue;
        const TUnitShape& z = shapes[static_cast<size_t>(i)];
        const double d = row.Distance;
        row.Outlier = d > check.OutlierLimit;
        // the fault searches run for every specimen: the exchanges cost a few
        // multiplications each, and the table then costs the same whatever
        // the study holds
        const TSwapResult swaps = bestSwaps(z, y, pairs, d);
        const double mirrored = fitDistance(z, y, true);
        if (!row.Outlier)
            continue;
        // Both tests compare against the specimen's own distance: with d = 0.210, a fault counts
        // only if undoing it leaves less than 0.105.
        const bool reflected = mirrored < FaultRatio * d;
        const bool swapped = !swaps.pairs.empty() && swaps.distance < FaultRatio * d;
        // When both faults qualify, the reflection wins if it fits at least as well, so a row gets
        // at most one fault flag.
        if (reflected && (!swapped || mirrored <= swaps.distance))
            check.AddFlag(i, TCheckFlagKind::Reflected,
                "reflected? distance " + fixed3(d, decimal) + " falls to " + fixed3(mirrored, decimal)
                    + " when the specimen is mirrored (a flip of y or a mirrored photograph)");
        else if (swapped) {
            // Sorted by first landmark for the message, since the search finds pairs in order of
            // gain.
            auto named = swaps.pairs;
            std::sort(named.begin(), named.end());
            check.AddFlag(i, TCheckFlagKind::SwappedLandmarks, swapReason(named, d, swaps.distance, decimal));
        }
    }
    return check;
}

void WriteStudyCheckCsv(std::ostream& out, const TStudyCheck& check)
{
    out << "Number,ID,Photograph,Width,Height,Centroid size,Procrustes distance,Outlier,Flags,Reasons\r\n";
    for (const TCheckRow& row : check.Rows) {
        std::string flags, reasons;
        // Flags and reasons are joined in the same order, so the nth reason belongs to the nth
        // flag.
        for (const TCheckFlag& f : row.Flags) {
            if (!flags.empty()) {
                flags += "; ";
                reasons += "; ";
            }
            flags += CheckFlagName(f.Kind);
            reasons += f.Reason;
        }
        // Width and height are written only when both were measured.
        const bool measured = row.PhotoWidth > 0 && row.PhotoHeight > 0;
        out << row.Number << ',';
        writeField(out, row.ID);
        out << ',';
        writeField(out, row.Photograph);
        // A no-shape row writes its centroid size 0 as 0.0000 but leaves its NaN distance empty.
        out << ',' << (measured ? std::to_string(row.PhotoWidth) : std::string()) << ','
            << (measured ? std::to_string(row.PhotoHeight) : std::string()) << ',' << csvNumber(row.Csize, 4) << ','
            << csvNumber(row.Distance, 6) << ',' << (row.Outlier ? "yes" : "no") << ',';
        writeField(out, flags);
        out << ',';
        writeField(out, reasons);
        out << "\r\n";
    }
}

} // namespace vek
