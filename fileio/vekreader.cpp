/*
 * Reads a keyword file of landmark specimens into a TdataList. VekReader::run reads KEY=value
 * lines and dispatch either starts a specimen (LM in two dimensions, LM3 in three) or adds a
 * section to the current one: curves, outlines in four forms, image, ID, comment, variables or
 * scale. A count of -1 or an empty count stops the reading through FailedRead with result false;
 * other errors raise EvekException and drop the list. Centroids and centroid sizes of
 * two-dimensional specimens are summed in TReadMeans and divided by the specimen count at the end.
 * ReadDataFile opens the file through TInputFile and picks a reader by extension.
 */
#include "fileio/vekreader.h"

#include "fileio/filenames.h"
#include "fileio/qmxreader.h"
#include "fileio/textfile.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/specimen.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace vek {

namespace {

inline bool isSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The numbers of one coordinate line; tokens as SplitTokens gives them.
// Lines without quotes (all real files) take a fast path.
int lineTokens(const std::string& line, std::vector<std::string_view>& views, std::vector<std::string>& owned)
{
    // views point into line or into owned, so they hold only until either is changed; the fast
    // path splits at characters of code 32 or less, as SplitTokens does.
    views.clear();
    if (line.find('"') != std::string::npos) {
        SplitTokens(line, owned);
        for (const auto& t : owned)
            views.emplace_back(t);
        return static_cast<int>(views.size());
    }
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && isSpace(line[i]))
            ++i;
        if (i >= n)
            break;
        const std::size_t b = i;
        while (i < n && !isSpace(line[i]))
            ++i;
        views.emplace_back(line.data() + b, i - b);
    }
    return static_cast<int>(views.size());
}

// What a coordinate line held that it should not: the line itself, or that
// it was empty, or that the file ended where it should have been (number is
// the line's number).
[[noreturn]] void coordinateError(const std::string& line, long long number = 0, bool atEnd = false)
{
    std::string what = line;
    if (atEnd)
        what = "the file ends at line " + std::to_string(number);
    else if (Trim(line).empty())
        what = "line " + std::to_string(number) + " is empty";
    throw EvekException("Error in reading coordinates: " + what);
}

// Reads the next line; false, with nothing read, at the end of the file.
bool nextLine(TTextFile& f, std::string& line, long long& number)
{
    number = f.lineNumber();
    f.readLine(line);
    // readLine gives an empty line without moving the line number only at the end of the file; an
    // empty line in the file moves it, and a last line without a line feed is not empty, so both
    // count as read.
    return f.lineNumber() != number || !line.empty();
}

double coordinate(std::string_view token, char decimal, const char* hint)
{
    const auto v = ParseFloat(token, decimal);
    if (!v)
        throw EvekException(NotAFloatText(token) + "\n" + hint);
    return *v;
}

// Rounds to the nearest integer, halves to the even neighbour.
int roundHalfEven(double v, const std::string& line)
{
    // nearbyint follows the current rounding mode, which by default rounds halves to even: 2.5
    // gives 2 and 3.5 gives 4. The negated test below also rejects NaN.
    const double r = std::nearbyint(v);
    if (!(r >= INT_MIN && r <= INT_MAX))
        coordinateError(line);
    return static_cast<int>(r);
}

template <typename Point, int Dims> std::vector<Point> readPoints(TTextFile& f, long long n, char decimal)
{
    std::vector<Point> pts;
    // never trust a count for an allocation: the points are there or not
    pts.reserve(static_cast<std::size_t>(std::min<long long>(n, 1 << 16)));
    std::string line;
    std::vector<std::string_view> views;
    std::vector<std::string> owned;
    long long number = 0;
    for (long long i = 0; i < n; ++i) {
        const bool read = nextLine(f, line, number);
        // Extra or missing numbers end the reading; when nothing was read the message says where
        // the file ended.
        if (lineTokens(line, views, owned) != Dims)
            coordinateError(line, number, !read);
        Point p {};
        for (int j = 0; j < Dims; ++j)
            p[static_cast<std::size_t>(j)]
                = coordinate(views[static_cast<std::size_t>(j)], decimal, "Bad decimal character in coordinates?");
        pts.push_back(p);
    }
    return pts;
}

// A count that must not be negative; -1 (and an empty text) is the
// reader's "no count" and stops the reading.
int count(std::string_view text)
{
    // -1 and the empty text come back as -1; anything below -1 is rejected with the same message
    // StrToIntChecked uses.
    const int n = StrToIntChecked(text);
    if (n < -1)
        throw EvekException("Error in file,\n\"" + std::string(text) + "\" not a valid integer");
    return n;
}

std::string specimenText(int k, const std::string& id)
{
    return "Error in specimen " + std::to_string(k) + " (ID=" + id + "),\n";
}

// A missing count: the reading ends with result false.
struct FailedRead {
    std::string what;
};

class VekReader {
public:
    // Holds references only: the file, the list, the means and the context must outlive the
    // reader.
    VekReader(TTextFile& file, std::unique_ptr<TdataList>& dataSet, bool checkCounts, TReadMeans& readMeans,
        const TReadContext& context)
        : f(file), data(dataSet), check(checkCounts), means(readMeans), ctx(context), decimal(context.decimal)
    {
    }

    bool run(TSpecimen*& first);

private:
    void dispatch();
    void readLM();
    void readLM3();
    void readCurves();
    void readOutlines();
    void readOutline(TOutlineList& list);
    TSpecimen& requireCurrent(const char* what);
    std::string stopText() const
    {
        // the keyword line has been read: the next read starts after it
        return "Reading stopped at line " + std::to_string(f.lineNumber() - 1) + ":\n" + keyword
            + "= without a valid count";
    }
    [[noreturn]] void duplicate(const char* what);
    void warnOfLargerSpecimens() const;
    // The count of the landmark line that starts specimen k.
    int landmarkCount();
    // The count of a section of the current specimen that it must not have yet.
    int sectionCount(const char* what, bool given);

    TTextFile& f;
    std::unique_ptr<TdataList>& data;
    bool check;
    TReadMeans& means;
    const TReadContext& ctx;
    const char decimal;

    // The specimen that IMAGE, ID and the other sections go to; null before the first LM line and
    // while an LM3 line is read.
    TSpecimen* current = nullptr;
    // 1-based number of the specimen being started, counted at each LM and LM3 line even when its
    // count is bad.
    int k = 0;
    // Landmark count of the last specimen that had any; 0 until then, which makes the next
    // specimen the one checked for at least three.
    long long previous = 0;
    std::string keyword, first, rest;
};

bool VekReader::run(TSpecimen*& firstSpecimen)
{
    // The sums start from zero for every read.
    means = TReadMeans {};
    data->setAnyImages(false);
    bool ok = true;
    try {
        bool checkedFirst = false;
        // seekEof skips blank lines and leading blanks, so the keyword line starts with its first
        // visible character.
        while (!f.seekEof()) {
            ReadKeywordLine(f, keyword, first, rest, ctx.errorBox);
            if (!checkedFirst) {
                checkedFirst = true;
                if (keyword != "LM" && keyword != "LM3")
                    throw EvekException("Invalid format: a vek file must begin with LM= or LM3=");
            }
            dispatch();
        }
    } catch (const FailedRead& stop) {
        ok = false;
        means.stopReason = stop.what;
    } catch (...) {
        // Any other failure drops the whole list before passing on, so the caller never keeps a
        // half-read list.
        data.reset();
        throw;
    }
    // A stopped read drops the list when a specimen is current; when none is (a stop in the first
    // LM line or in an LM3 line) the specimens read so far stay and their means are still
    // computed.
    if (!ok && current) {
        data.reset();
        return false;
    }
    if (data && !data->empty()) {
        firstSpecimen = &(*data)[0];
        // The sums are divided by every specimen in the list, including those that added nothing
        // to them.
        const double n = data->Count();
        means.x /= n;
        means.y /= n;
        means.csize /= n;
        warnOfLargerSpecimens();
    }
    return ok;
}

// Unchecked, the specimens may differ in size; the superimposition takes as
// many landmarks as the first specimen has, so a later one with more is cut,
// which the user is told, naming it.
void VekReader::warnOfLargerSpecimens() const
{
    const unsigned n = (*data)[0].nLM();
    // Checked reads have equal counts already; nothing is said when the first specimen has no
    // landmarks or there is no errorBox.
    if (check || n == 0 || !ctx.errorBox)
        return;
    constexpr int kNamed = 5;
    std::vector<std::string> named;
    int larger = 0;
    unsigned largest = 0;
    for (int i = 1; i < data->Count(); ++i) {
        const TSpecimen& s = (*data)[i];
        if (s.nLM() <= n)
            continue;
        // Read only when exactly one specimen is larger, where it is that specimen's count.
        largest = s.nLM();
        if (++larger <= kNamed)
            named.push_back(std::to_string(i + 1) + " (ID=" + Trim(s.ID()) + ")");
    }
    if (larger == 0)
        return;
    const std::string count = std::to_string(n);
    if (larger == 1) {
        ctx.errorBox("Specimen " + named[0] + " has " + std::to_string(largest)
            + " landmarks, more than the first specimen (" + count + ");\nthe superimposition uses only its first "
            + count + ".");
        return;
    }
    std::string list;
    for (const auto& name : named)
        list += (list.empty() ? "" : ", ") + name;
    if (larger > kNamed)
        list += " and " + std::to_string(larger - kNamed) + " more";
    ctx.errorBox("Specimens " + list + " have more landmarks than the first specimen (" + count
        + ");\nthe superimposition uses only their first " + count + ".");
}

TSpecimen& VekReader::requireCurrent(const char* what)
{
    if (!current)
        throw EvekException(std::string("Error in file,\n") + what + " given before LM");
    return *current;
}

void VekReader::duplicate(const char* what)
{
    throw EvekException(std::string("Error in file,\n") + what + " given more than once\nfor same specimen");
}

void VekReader::dispatch()
{
    // Keywords are compared exactly as ReadKeywordLine gives them: in upper case, with any blanks
    // before = kept.
    if (keyword == "LM")
        readLM();
    else if (keyword == "LM3")
        readLM3();
    else if (keyword == "CURVES")
        readCurves();
    else if (keyword == "OUTLINES")
        readOutlines();
    else if (keyword == "IMAGE") {
        TSpecimen& s = requireCurrent("IMAGE");
        if (!s.ImageFn().empty())
            duplicate("IMAGE");
        // first and rest are joined and trimmed, so IMAGE= with no value leaves the name empty and
        // may be given again.
        s.setImageFn(Trim(first + ' ' + rest));
        // an empty IMAGE= line names no photograph
        if (!s.ImageFn().empty())
            data->setAnyImages(true);
    } else if (keyword == "ID") {
        // ID may be given any number of times and replaces the list index readLM set; the joined
        // text keeps a trailing blank when rest is empty, which messages remove with Trim.
        requireCurrent("ID").setID(first + ' ' + rest);
    } else if (keyword == "COMMENT") {
        TSpecimen& s = requireCurrent("COMMENT");
        if (!s.comment().empty())
            duplicate("COMMENT");
        s.setComment(first + ' ' + rest);
    } else if (keyword == "VARIABLES") {
        TSpecimen& s = requireCurrent("VARIABLES");
        if (!s.Variables().empty())
            duplicate("VARIABLES");
        s.setVariables(first + ' ' + rest);
    } else if (keyword == "SCALE") {
        TSpecimen& s = requireCurrent("SCALE");
        // A scale of 0 counts as not given, so SCALE=0 may be repeated.
        if (s.scale() != 0)
            duplicate("SCALE");
        // Only the first word is read as the scale; rest is ignored.
        const auto v = ParseFloat(first, decimal);
        if (!v)
            throw EvekException(NotAFloatText(first));
        s.setScale(*v);
    } else {
        throw EvekException("Error in file,\nunrecognized parameter: " + keyword);
    }
}

int VekReader::landmarkCount()
{
    // k moves before the count is checked, so a bad count names the specimen it would have
    // started.
    ++k;
    const int n = count(first);
    if (n == -1)
        throw FailedRead {stopText()};
    return n;
}

void VekReader::readLM()
{
    const int n = landmarkCount();
    if (previous == 0) {
        // When checked, the first specimen needs at least three landmarks, so a count of 0 is
        // rejected; unchecked, 0 makes an empty specimen.
        if (check && n < 3)
            throw EvekException(specimenText(k, "") + "too few landmarks (" + std::to_string(n) + ")");
    } else if (check && n != previous) {
        throw EvekException("Error in specimen " + std::to_string(k) + ", number of landmarks (" + std::to_string(n)
            + ")\nnot the same as for previous specimen (" + std::to_string(previous) + ")");
    }
    // The coordinates are read before the specimen is made, so that an
    // absurd count ends at the missing lines instead of in an allocation.
    std::unique_ptr<TSpecimen> s
        = n > 0 ? TSpecimen::fromPoints(readPoints<Tcoords, 2>(f, n, decimal)) : std::make_unique<TSpecimen>(0u, 2u);
    // The default ID is the specimen's 0-based index, the list's count before Add.
    s->setID(std::to_string(data->Count()));
    TSpecimen& added = data->Add(std::move(s));
    if (n > 0) {
        added.Centroids();
        // Checked before the sums, so an infinite or NaN coordinate never reaches the means.
        CheckFiniteSize(added, k);
        means.x += added.Centroid()[0];
        means.y += added.Centroid()[1];
        means.csize += added.csize();
        added.MinMax();
        // A specimen with no landmarks leaves previous as it was, so the next one is compared with
        // the last that had some.
        previous = n;
    }
    current = &added;
}

void VekReader::readLM3()
{
    // Cleared before the count is read, so a stop in this line leaves no specimen current and run
    // keeps the list.
    current = nullptr;
    const int n = landmarkCount();
    if (previous == 0) {
        if (check && n < 3)
            throw EvekException(specimenText(k, "") + "too few landmarks");
    } else if (check && n != previous) {
        throw EvekException(specimenText(k, "") + "number of landmarks not\nthe same as for previous specimen");
    }
    std::unique_ptr<TSpecimen> s
        = n > 0 ? TSpecimen::fromPoints3(readPoints<Tcoords3, 3>(f, n, decimal)) : std::make_unique<TSpecimen>(0u, 3u);
    s->setID(std::to_string(data->Count()));
    TSpecimen& added = data->Add(std::move(s));
    // Three-dimensional specimens add nothing to the means and skip CheckFiniteSize.
    if (n > 0)
        previous = n;
    current = &added;
}

int VekReader::sectionCount(const char* what, bool given)
{
    if (given)
        duplicate(what);
    const int n = count(first);
    if (n == -1)
        throw FailedRead {stopText()};
    return n;
}

void VekReader::readCurves()
{
    TSpecimen& s = requireCurrent("CURVES");
    // A curve list already on the specimen means CURVES was given before.
    const int c = sectionCount("CURVES", s.Curves() != nullptr);
    try {
        for (int i = 0; i < c; ++i) {
            // Each curve starts with its own POINTS= line; it overwrites keyword, first and rest,
            // so a stop text here names POINTS.
            ReadKeywordLine(f, keyword, first, rest, ctx.errorBox);
            if (keyword != "POINTS")
                throw EvekException("Error in file,\nPOINTS= not found");
            const int p = count(first);
            if (p == -1)
                throw FailedRead {stopText()};
            s.AddCurve(std::make_unique<Txy>(readPoints<Tcoords, 2>(f, p, decimal)));
        }
    } catch (const TReadError&) {
        throw EvekException("Error in reading curve for specimen " + std::to_string(k) + " (ID=" + s.ID() + ")");
    }
}

void VekReader::readOutlines()
{
    TSpecimen& s = requireCurrent("OUTLINES");
    const int m = sectionCount("OUTLINES", s.OutlineList() != nullptr);
    TOutlineList& list = s.CreateOutlineList();
    try {
        for (int i = 0; i < m; ++i)
            readOutline(list);
    } catch (const TReadError&) {
        throw EvekException("Error in reading outline for specimen " + std::to_string(k) + " (ID=" + s.ID());
    }
}

void VekReader::readOutline(TOutlineList& list)
{
    // The first line of each outline names its form and its count.
    ReadKeywordLine(f, keyword, first, rest, ctx.errorBox);
    const std::string decimalText(1, decimal);
    std::string line;
    if (keyword == "POINTS") {
        const int p = count(first);
        if (p == -1)
            throw FailedRead {stopText()};
        TOutline& o
            = list.Add(std::make_unique<TOutline>(static_cast<unsigned>(p), 0, 0, TOutlineKind::OutlineXY, 0, 0));
        std::vector<std::string> tokens;
        long long number = 0;
        for (int i = 1; i <= p; ++i) {
            const bool read = nextLine(f, line, number);
            // SplitTokens allows quoted numbers here; at least two tokens are needed, more are
            // ignored, and both values are rounded to integers.
            if (SplitTokens(line, tokens) < 2)
                coordinateError(line, number, !read);
            const char* hint = nullptr;
            const std::string h = "Bad decimal character in XY points? should be:" + decimalText;
            hint = h.c_str();
            for (unsigned j = 1; j <= 2; ++j)
                o.putPij(static_cast<unsigned>(i), j, roundHalfEven(coordinate(tokens[j - 1], decimal, hint), line));
        }
        o.setN(static_cast<unsigned>(p));
    } else if (keyword == "RADII") {
        // RADII takes StrToIntChecked without the count check: the sign gives the direction and
        // the magnitude the count, so RADII=-36 asks for 36 radii running clockwise.
        const int r = StrToIntChecked(first);
        if (r == -1)
            throw FailedRead {stopText()};
        f.readLine(line);
        // The next line must hold exactly four space-separated words: integer x1 and y1, then the
        // real xBar and yBar.
        if (CountWords(line) != 4)
            throw FailedRead {"Reading stopped at line " + std::to_string(f.lineNumber() - 1)
                + ":\nthe line after RADII= must hold four numbers"};
        const std::string hint = "Bad decimal character in radii? should be:" + decimalText;
        int x1 = 0, y1 = 0;
        double xBar = 0, yBar = 0;
        try {
            x1 = StrToIntChecked(NthWord(line, 1, ctx.errorBox));
            y1 = StrToIntChecked(NthWord(line, 2, ctx.errorBox));
            xBar = coordinate(NthWord(line, 3, ctx.errorBox), decimal, hint.c_str());
            yBar = coordinate(NthWord(line, 4, ctx.errorBox), decimal, hint.c_str());
        } catch (const EvekException& e) {
            const std::string what = e.what();
            // The hint is appended only when the message does not carry it already.
            throw EvekException(what.find(hint) == std::string::npos ? what + "\n" + hint : what);
        }
        // llabs on a long long keeps the magnitude of INT_MIN representable.
        const long long nr = std::llabs(static_cast<long long>(r));
        TOutline& o = list.Add(
            std::make_unique<TOutline>(static_cast<unsigned>(nr), x1, y1, TOutlineKind::OutlineRadii, xBar, yBar));
        o.setClockwise(r < 0);
        long long stored = 0;
        while (stored < nr) {
            // Radii may spread over any number of lines: a line with only blanks left is skipped
            // before the next one is read.
            if (f.seekEoln())
                f.skipLine();
            if (f.eof())
                throw TReadError("Unexpected end of file");
            f.readLine(line);
            // the words CountWords counts and NthWord gives, taken in one pass
            for (const std::string_view word : BlankWords(line)) {
                // Radii beyond the count would belong to no outline: the
                // count or the line is wrong, and neither may be guessed.
                if (stored == nr)
                    throw EvekException("Error in reading outline for specimen " + std::to_string(k)
                        + " (ID=" + Trim(current->ID()) + "),\nline " + std::to_string(f.lineNumber() - 1)
                        + " holds more radii than RADII= gives (" + std::to_string(nr) + ")");
                // Radii are stored 1-based, and each word must parse as a real number.
                o.putri(static_cast<unsigned>(++stored), coordinate(word, decimal, hint.c_str()));
            }
        }
    } else if (keyword == "RADIIXY") {
        const int p = count(first);
        if (p == -1)
            throw FailedRead {stopText()};
        TOutline& o
            = list.Add(std::make_unique<TOutline>(static_cast<unsigned>(p), 0, 0, TOutlineKind::OutlineRadiiXY, 0, 0));
        for (int i = 1; i <= p; ++i) {
            // Each point takes one line, split by NthWord at spaces only.
            f.readLine(line);
            for (unsigned j = 1; j <= 2; ++j) {
                const double v = coordinate(
                    NthWord(line, static_cast<int>(j), ctx.errorBox), decimal, "Bad decimal character in XY radii?");
                o.putRij(static_cast<unsigned>(i), j, roundHalfEven(v, line));
            }
        }
        o.setN(static_cast<unsigned>(p));
    } else if (keyword == "CHAIN") {
        const int kc = count(first);
        if (kc == -1)
            throw FailedRead {stopText()};
        // readInt skips every character of code 32 or less, line ends included, so blank lines may
        // come before the start point.
        const long long x1 = f.readInt();
        const long long y1 = f.readInt();
        if (x1 < INT_MIN || x1 > INT_MAX || y1 < INT_MIN || y1 > INT_MAX)
            throw TReadError("Invalid numeric input");
        // Whatever follows the start point on its line is dropped.
        f.skipLine();
        TOutline& o = list.Add(std::make_unique<TOutline>(
            static_cast<unsigned>(kc), static_cast<int>(x1), static_cast<int>(y1), TOutlineKind::OutlineChain, 0, 0));
        unsigned codes = 0;
        // Codes are read one character at a time across lines; only the digits 0 to 7 count and
        // every other character is skipped, so "01 27x3" gives 0, 1, 2, 7, 3.
        while (codes < static_cast<unsigned>(kc)) {
            if (f.seekEoln())
                f.skipLine();
            const int c = f.readChar();
            // Codes the file never gave are not made up: the file is cut
            // short, as when it ends inside radii.
            if (c < 0)
                throw TReadError("Unexpected end of file");
            if (c >= '0' && c <= '7')
                o.Puti(++codes, static_cast<std::uint8_t>(c - '0'));
        }
        // The rest of the line holding the last code is dropped, so the next keyword line starts
        // on a fresh line.
        f.skipLine();
        o.setN(static_cast<unsigned>(kc));
    } else {
        throw EvekException("Error in file,\nPOINTS= or CHAIN= or RADII= not found");
    }
}

} // namespace

void CheckFiniteSize(const TSpecimen& s, int number)
{
    // A bound on every coordinate, not on the size: 1e100 rounded to the
    // digits of a written file is 1e100 again, so what is read once reads
    // back, and squares and sums of such numbers stay finite.
    constexpr double kLargest = 1e100;
    const auto within = [](double v) { return std::fabs(v) <= kLargest; }; // false for NaN too
    bool ok = true;
    // Landmarks are 1-based, and the loop stops at the first coordinate out of range.
    for (unsigned i = 1; ok && i <= s.nLM(); ++i) {
        if (s.nDims() == 3)
            ok = within(s.getXY3(i, 1)) && within(s.getXY3(i, 2)) && within(s.getXY3(i, 3));
        else
            ok = within(s.GetXY(i)[0]) && within(s.GetXY(i)[1]);
    }
    if (!ok)
        throw EvekException(specimenText(number, s.ID()) + "coordinates too large to compute with");
}

bool ReadVekFile(TTextFile& f, TSpecimen*& first, std::unique_ptr<TdataList>& data, bool check, TReadMeans& means,
    const TReadContext& ctx)
{
    first = nullptr;
    // An existing list is kept, and the new specimens are added after its own.
    if (!data)
        data = std::make_unique<TdataList>();
    VekReader reader(f, data, check, means, ctx);
    return reader.run(first);
}

struct TInputFile::Impl {
    // Declared before text, so text, which refers to the stream, is destroyed first.
    std::ifstream stream;
    std::unique_ptr<TTextFile> text;
};

TInputFile::TInputFile(const std::filesystem::path& fileName) : FImpl(std::make_unique<Impl>())
{
    std::error_code ec;
    // The error_code form does not throw; on an error it gives false and the open below reports
    // the failure.
    if (std::filesystem::is_directory(fileName, ec))
        throw EvekException("Cannot open file " + fileName.string() + ": it is a folder");
    // Binary mode keeps carriage returns, which readLine strips itself.
    FImpl->stream.open(fileName, std::ios::binary);
    if (!FImpl->stream)
        throw EvekException("Cannot open file " + fileName.string() + ": " + std::strerror(errno));
    FImpl->text = std::make_unique<TTextFile>(FImpl->stream);
    FText = FImpl->text.get();
}

TInputFile::~TInputFile() = default;

void ReadDataFile(const std::filesystem::path& fileName, std::unique_ptr<TdataList>& data, int& nLM, int& nSpec,
    TReadMeans& means, const TReadContext& ctx)
{
    TInputFile file(fileName);
    const std::string ext = UpperExtension(fileName);
    data = std::make_unique<TdataList>();
    TSpecimen* first = nullptr;
    if (ext == ".VEK") {
        // A .VEK file is read with counts checked; a stopped read drops the list and leaves nLM
        // and nSpec unchanged.
        if (!ReadVekFile(file.text(), first, data, true, means, ctx)) {
            data.reset();
            return;
        }
    } else if (ext == ".QMX") {
        // A stopped QMX read keeps the list, sets nLM to 0 and leaves nSpec unchanged.
        if (!QmxToSpecimens(file.text(), 1, first, data, means, ctx)) {
            nLM = 0;
            return;
        }
    } else {
        throw EvekException("Invalid file extension for data file: " + ext);
    }
    // Both counts come out 0 when the list is empty.
    nLM = first ? static_cast<int>(first->nLM()) : 0;
    nSpec = data ? data->Count() : 0;
}

} // namespace vek
