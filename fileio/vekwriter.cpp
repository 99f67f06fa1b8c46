/*
 * Writes landmark data, consensus configurations and aligned data as text in the vek, QMX and ".M"
 * forms. FormatSignificant turns one real into text by rounding once on decimal digits taken from
 * std::to_chars; the small helpers f75, sci and w86 fix the arguments each section uses.
 * WriteVekData streams each specimen's landmarks, curves, outlines and text fields to an open
 * stream in a fixed order. ConsensusText and AlignedDataText build the whole text first and pick
 * the layout from the extension, so the Save functions pass a finished string to SaveFileAtomic,
 * and a refused extension or dimension raises before SaveFileAtomic is called.
 */
#include "fileio/vekwriter.h"

#include "fileio/atomicfile.h"
#include "fileio/filenames.h"
#include "fileio/tokens.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/specimen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace vek {

namespace {
// The first `significant` digits of |x|, correctly rounded, and the power of
// ten of the first one.
int significantDigits(double x, int significant, std::string& digits)
{
    // Scientific notation with `significant - 1` decimals gives exactly `significant` mantissa
    // digits; even 40 of them with a three-digit exponent fit in 80 characters.
    char buf[80];
    const auto [end, ec]
        = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, significant - 1);
    // When to_chars fails, the value is taken as zero: the digits become "0" and the power 0.
    const std::string sci = ec == std::errc() ? std::string(buf, end) : std::string("0e+00");
    // The digits are the mantissa with its point removed: 123.456789 with 7 gives "1.234568e+02",
    // so digits becomes "1234568" and the function returns 2.
    const auto e = sci.find('e');
    digits.clear();
    for (std::size_t i = 0; i < e; ++i)
        if (sci[i] != '.')
            digits.push_back(sci[i]);
    return std::stoi(sci.substr(e + 1));
}
} // namespace

std::string FormatSignificant(double x, int precision, int decimals, char decimal)
{
    // NaN and infinities are refused before any digits are formed.
    if (!std::isfinite(x))
        throw EvekException("Cannot write a number that is not finite");
    // -0.0 compares equal to 0, so this assignment also replaces negative zero with positive zero.
    if (x == 0)
        x = 0; // no "-0"
    std::string digits;
    int exp10 = significantDigits(x, precision, digits);
    // The sign is kept apart because the digit strings hold magnitudes only.
    const bool negative = std::signbit(x) && x != 0;
    // Exponent notation is used only when the integer part has more digits than `precision`:
    // 123456789 with 7 gives digits "1234568" and exp10 8, so 9 > 7 and the text is
    // "1.234568E+008". Small values never come here, since exp10 is then negative.
    if (x != 0 && exp10 + 1 > precision) {
        std::string mant = digits.substr(0, 1) + decimal + digits.substr(1);
        // The exponent is padded to at least three digits, its sign written separately.
        std::string ex = std::to_string(std::abs(exp10));
        while (ex.size() < 3)
            ex.insert(0, 1, '0');
        return (negative ? "-" : "") + mant + "E" + (exp10 < 0 ? "-" : "+") + ex;
    }
    // Fixed notation. Both limits are applied in one rounding, at whichever
    // of them comes first, on the digits of the value itself: rounding to the
    // significant digits first and then to the decimals would round twice
    // (1.000004999 would become 1.00001).
    // 40 significant digits stand for the exact value: a second rounding
    // there could only matter after a run of some twenty nines.
    if (x != 0)
        exp10 = significantDigits(x, 40, digits);
    // Place the digits: `intDigits` of them stand before the decimal character.
    const int intDigits = x == 0 ? 1 : exp10 + 1;
    // The decimals kept obey both limits: 123.456789 with precision 7 and decimals 5 has 3 integer
    // digits, so keep = min(5, 7 - 3) = 4, and the missing fifth decimal is filled with a zero
    // further down, giving "123.45680".
    const int keep = std::max(0, std::min(decimals, precision - intDigits));
    std::string whole, frac;
    if (x == 0) {
        whole = "0";
    } else if (intDigits <= 0) {
        whole = "0";
        frac = std::string(static_cast<std::size_t>(-intDigits), '0') + digits;
    } else {
        // The whole part takes the first intDigits digits, padded with zeros when the value has
        // more integer digits than `digits` holds.
        whole = digits.substr(0, static_cast<std::size_t>(std::min<int>(intDigits, static_cast<int>(digits.size()))));
        while (static_cast<int>(whole.size()) < intDigits)
            whole.push_back('0');
        if (intDigits < static_cast<int>(digits.size()))
            frac = digits.substr(static_cast<std::size_t>(intDigits));
    }
    // Round once, halves away from zero, as decimal text.
    if (static_cast<int>(frac.size()) > keep) {
        // Only the first dropped digit decides the rounding; the 40 digits are already correctly
        // rounded, so it is treated as exact.
        const bool up = frac[static_cast<std::size_t>(keep)] >= '5';
        frac.resize(static_cast<std::size_t>(keep));
        if (up) {
            // The carry runs through the whole and fractional parts as one string: 9.9999996 with
            // 7 and 5 keeps "99999", all nine digits turn to 0, a leading 1 is inserted, and the
            // split by the fraction's length gives "10" and "00000".
            std::string all = whole + frac;
            int i = static_cast<int>(all.size()) - 1;
            for (; i >= 0; --i) {
                if (all[static_cast<std::size_t>(i)] == '9') {
                    all[static_cast<std::size_t>(i)] = '0';
                } else {
                    ++all[static_cast<std::size_t>(i)];
                    break;
                }
            }
            if (i < 0)
                all.insert(0, 1, '1');
            whole = all.substr(0, all.size() - frac.size());
            frac = all.substr(all.size() - frac.size());
        }
    }
    // Pads the fraction to exactly `decimals` digits, whatever `keep` allowed.
    while (static_cast<int>(frac.size()) < decimals)
        frac.push_back('0');
    // A negative value that rounds to zero gets no sign: -0.000001 with 7 and 5 rounds to
    // "0.00000", not "-0.00000".
    const bool zero
        = whole.find_first_not_of('0') == std::string::npos && frac.find_first_not_of('0') == std::string::npos;
    std::string s = (negative && !zero ? "-" : "") + whole;
    // With no decimals the decimal character is left out too.
    if (decimals > 0)
        s += decimal + frac;
    return s;
}

namespace {

// The program reads vek files of plane coordinates only: space coordinates
// are never cut to fit one.
const char* const kNoSpaceInVek = "The landmarks have 3 coordinates; a vek file holds 2.\nSave them as .QMX.";

// Seven significant digits and five decimals, for landmark, curve and radius values.
std::string f75(double x, char decimal) { return FormatSignificant(x, 7, 5, decimal); }

// Consensus coordinates go through FormatExp with the arguments 14 and 3.
std::string sci(double x, char decimal) { return FormatExp(x, 14, 3, decimal); }

// Aligned data always takes a period, whatever decimal character the caller uses elsewhere.
std::string w86(double x) { return FormatFixed(x, 8, 6, '.'); }

// Each outline kind writes a header line with its count and then its data. The start point, the
// RADIIXY pairs and the POINTS pairs are streamed with operator<< and not through f75, so
// `decimal` applies only to the centre and the radii.
void writeOutline(std::ostream& out, const TOutline& o, char decimal)
{
    const unsigned n = o.n();
    switch (o.kind()) {
    case TOutlineKind::OutlineChain:
        out << "CHAIN=" << n << '\n' << o.x1() << ' ' << o.y1() << '\n';
        for (unsigned i = 1; i <= n; ++i) {
            out << static_cast<char>('0' + o.geti(i));
            // The chain codes are written as single characters, 100 to a line.
            if (i % 100 == 0)
                out << '\n';
        }
        // With 250 codes, breaks follow the 100th and 200th codes, and this one ends the last 50.
        if (n == 0 || n % 100 != 0) // no codes still make their line, as the reader expects
            out << '\n';
        break;
    case TOutlineKind::OutlineRadii:
        // A minus sign before the count marks a clockwise outline.
        out << "RADII=" << (o.clockwise() ? "-" : "") << n << '\n';
        // The start point, then the centre (xBar, yBar), on one line.
        out << o.x1() << ' ' << o.y1() << ' ' << f75(o.xBar(), decimal) << ' ' << f75(o.yBar(), decimal) << '\n';
        for (unsigned i = 1; i <= n; ++i) {
            out << ' ' << f75(o.getri(i), decimal);
            if (i % 20 == 0)
                out << '\n';
        }
        // Ends the last partial line of radii; unlike the chain, zero radii write no empty line.
        if (n % 20 != 0)
            out << '\n';
        break;
    case TOutlineKind::OutlineRadiiXY:
        out << "RADIIXY=" << n << '\n';
        for (unsigned i = 1; i <= n; ++i)
            out << o.getRij(i, 1) << ' ' << o.getRij(i, 2) << '\n';
        break;
    case TOutlineKind::OutlineXY:
        out << "POINTS=" << n << '\n';
        for (unsigned i = 1; i <= n; ++i)
            out << o.getPij(i, 1) << ' ' << o.getPij(i, 2) << '\n';
        break;
    }
}

} // namespace

// Each specimen gives, in this order, its landmarks, then its CURVES, OUTLINES, IMAGE, ID,
// COMMENT, VARIABLES and SCALE sections; each optional section appears only when the specimen has
// it.
void WriteVekData(std::ostream& out, const TdataList& data, char decimal, const std::function<void()>& tick)
{
    int written = 0;
    for (const auto& sp : data) {
        const TSpecimen& s = *sp;
        const unsigned n = s.nLM();
        // Any dimension other than 2 is written as space coordinates, with the LM3 header and a
        // third column.
        const bool is3D = s.nDims() != 2;
        out << (is3D ? "LM3=" : "LM=") << n << '\n';
        for (unsigned i = 1; i <= n; ++i) {
            out << f75(s.getXY3(i, 1), decimal) << ' ' << f75(s.getXY3(i, 2), decimal);
            if (is3D)
                out << ' ' << f75(s.getXY3(i, 3), decimal);
            out << '\n';
        }
        // A null Curves() writes no CURVES section at all, which differs from a list of zero
        // curves.
        if (const TxyList* curves = s.Curves()) {
            out << "CURVES=" << curves->Count() << '\n';
            for (int c = 0; c < curves->Count(); ++c) {
                const Txy& curve = (*curves)[c];
                // A curve without points still gets its section, so that the
                // count above reads back.
                out << "POINTS=" << curve.n() << '\n';
                // Curve points are numbered from 1.
                for (int p = 1; p <= curve.n(); ++p) {
                    const Tcoords q = curve.GetXY(p);
                    out << f75(q[0], decimal) << ' ' << f75(q[1], decimal) << '\n';
                }
            }
        }
        if (const TOutlineList* outlines = s.OutlineList()) {
            out << "OUTLINES=" << outlines->Count() << '\n';
            for (int o = 0; o < outlines->Count(); ++o)
                writeOutline(out, (*outlines)[o], decimal);
        }
        if (!s.ImageFn().empty())
            out << "IMAGE=" << s.ImageFn() << '\n';
        if (!s.ID().empty())
            out << "ID=" << s.ID() << '\n';
        if (!s.comment().empty())
            out << "COMMENT=" << s.comment() << '\n';
        if (!s.Variables().empty())
            out << "VARIABLES=" << s.Variables() << '\n';
        // A scale of 0 or 1 is not written; any other value gets 8 significant digits and 6
        // decimals.
        if (s.scale() != 0 && s.scale() != 1)
            out << "SCALE=" << FormatSignificant(s.scale(), 8, 6, decimal) << '\n';
        // The counter rises for every specimen, so with a tick the calls come after specimens 200,
        // 400 and so on.
        if (++written % 200 == 0 && tick)
            tick();
    }
}

// With no extension the vek form is chosen. The ID line and the QMX title name the data by the
// whole path, in upper case.
std::string ConsensusText(
    const TSpecimen& config, const std::filesystem::path& fileName, const std::string& version, char decimal)
{
    const std::string name = UpperCase(fileName.string());
    std::string ext = UpperExtension(fileName);
    if (ext.empty())
        ext = ".VEK";
    const unsigned n = config.nLM();
    // Here only exactly 3 dimensions count as space coordinates, while WriteVekData takes any
    // number other than 2.
    const bool is3D = config.nDims() == 3;
    std::ostringstream out;
    // One landmark's coordinates in exponent form, separated by spaces.
    auto point = [&](unsigned i) {
        std::string p = sci(config.getXY3(i, 1), decimal) + ' ' + sci(config.getXY3(i, 2), decimal);
        if (is3D)
            p += ' ' + sci(config.getXY3(i, 3), decimal);
        return p;
    };
    if (ext == ".VEK") {
        if (is3D)
            throw EvekException(kNoSpaceInVek);
        out << "LM=" << n << '\n';
        for (unsigned i = 1; i <= n; ++i)
            out << point(i) << '\n';
        out << "ID=Consensus (Data=" << name << ")\n";
        if (!config.ImageFn().empty())
            out << "IMAGE=" << config.ImageFn() << '\n';
    } else if (ext == ".QMX") {
        // QMX: a title line starting with a double quote, then a line of 1, the landmark count,
        // the dimension and 0, then one landmark per line.
        out << "\"Consensus (Data=" << name << ")\n";
        out << "1 " << n << ' ' << (is3D ? 3 : 2) << " 0\n";
        for (unsigned i = 1; i <= n; ++i)
            out << point(i) << '\n';
    } else if (ext == ".M") {
        // The variable name is the file name without its directory, with ASCII capitals turned to
        // lower case.
        std::string lower = fileName.filename().string();
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch + 32);
        out << "% Wendrix ver." << version << ", consensus configuration\n" << lower << "=[\n";
        // Every point is followed by a space; the last ends with "];" instead of a line break, so
        // 2 points give "x y \nx y ];\n".
        for (unsigned i = 1; i <= n; ++i)
            out << point(i) << ' ' << (i < n ? "\n" : "];\n");
    } else {
        // Other extensions are refused before any text reaches a file.
        throw EvekException("Unsupported file extension for the consensus: " + ext);
    }
    return out.str();
}

void SaveConsensus(
    const TSpecimen& config, const std::filesystem::path& fileName, const std::string& version, char decimal)
{
    // The whole text is built before SaveFileAtomic runs, so a refusal from ConsensusText raises
    // before it is called.
    SaveFileAtomic(fileName, ConsensusText(config, fileName, version, decimal));
}

std::string AlignedDataText(const std::vector<const TSpecimen*>& configs, int nLM, const std::string& extension,
    TAlignedKind kind, const std::string& version)
{
    // The extension is compared in upper case, so ".qmx" is accepted too.
    const std::string ext = UpperCase(extension);
    std::ostringstream out;
    const unsigned n = static_cast<unsigned>(nLM);
    // One configuration in space coordinates makes the whole set three-dimensional.
    const bool is3D = std::any_of(configs.begin(), configs.end(), [](const TSpecimen* s) { return s->nDims() == 3; });
    const unsigned d = is3D ? 3 : 2;
    if (ext == ".VEK") {
        if (is3D)
            throw EvekException(kNoSpaceInVek);
        // Each configuration is headed by its number, counted from 1: "LM=12 Aligned-3" for the
        // third.
        const char* label = kind == TAlignedKind::Aligned ? " Aligned-" : " Estimated target-";
        int c = 0;
        for (const TSpecimen* s : configs) {
            out << "LM=" << nLM << label << ++c << '\n';
            for (unsigned i = 1; i <= n; ++i)
                out << w86(s->getXY3(i, 1)) << ' ' << w86(s->getXY3(i, 2)) << " \n";
        }
    } else if (ext == ".QMX") {
        out << '"' << (kind == TAlignedKind::Aligned ? "Aligned" : "Estimated") << " data from Vekora, version "
            << version << '\n';
        // The column count is the dimension times the landmarks: 12 landmarks in space give "1
        // <count> 36 0 DIM=3". Each following row holds one configuration, landmark by landmark.
        out << "1 " << configs.size() << ' ' << d * n << " 0" << (is3D ? " DIM=3" : "") << '\n';
        for (const TSpecimen* s : configs) {
            for (unsigned i = 1; i <= n; ++i)
                for (unsigned j = 1; j <= d; ++j)
                    out << w86(s->getXY3(i, j)) << ' ';
            out << '\n';
        }
    } else {
        throw EvekException("Unsupported file extension: " + ext + "\nuse .VEK or .QMX");
    }
    return out.str();
}

void SaveAlignedData(const std::vector<const TSpecimen*>& configs, int nLM, const std::filesystem::path& fileName,
    TAlignedKind kind, const std::string& version)
{
    // The extension is taken from the file name, so one without a supported extension is refused.
    SaveFileAtomic(fileName, AlignedDataText(configs, nLM, UpperExtension(fileName), kind, version));
}

} // namespace vek
