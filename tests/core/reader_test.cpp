// The vek landmark file reader: its messages, the format rules, missing
// counts, outlines, ReadDataFile, and input that is not a landmark file.

#include "fileio/textfile.h"
#include "fileio/tokens.h"
#include "fileio/vekreader.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/specimen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vek;

namespace {

// Collects what a read leaves: ok is the return of ReadVekFile, raised and message hold a caught
// EvekException, and boxes the texts passed to the error-box callback, used for warnings that do
// not end the read. Tests compare data with nullptr because a failed or stopped read leaves no
// data set.
struct ReadOutcome {
    bool ok = false;
    bool raised = false;
    std::string message;
    std::unique_ptr<TdataList> data;
    TSpecimen* first = nullptr;
    TReadMeans means;
    std::vector<std::string> boxes;
};

// Reads a whole stream with ReadVekFile; an EvekException becomes the
// outcome's message, any other exception reaches the test.
ReadOutcome Read(std::istream& in, bool check = false, char decimal = '.')
{
    ReadOutcome r;
    r.data = std::make_unique<TdataList>();
    TReadContext ctx;
    ctx.decimal = decimal;
    // The callback only records each text, so tests can compare the warnings the user would have
    // seen.
    ctx.errorBox = [&r](const std::string& text) { r.boxes.push_back(text); };
    TTextFile f(in);
    try {
        r.ok = ReadVekFile(f, r.first, r.data, check, r.means, ctx);
    } catch (const EvekException& e) {
        r.raised = true;
        r.message = e.what();
    }
    return r;
}

ReadOutcome Read(const std::string& text, bool check = false, char decimal = '.')
{
    std::istringstream in(text);
    return Read(in, check, decimal);
}

// A specimen record of n landmarks at (i, 2i).
std::string Record(int n, const char* keyword = "LM")
{
    // Record(2) gives "LM=2\n1 2\n2 4\n"; with "LM3" each row gets a third number, 3i, and any
    // other keyword still gets 2-D rows.
    std::string s = std::string(keyword) + "=" + std::to_string(n) + "\n";
    for (int i = 1; i <= n; ++i) {
        s += std::to_string(i) + " " + std::to_string(2 * i);
        if (std::string(keyword) == "LM3")
            s += " " + std::to_string(3 * i);
        s += "\n";
    }
    return s;
}

const std::string S = "LM=3\n1 2\n3 4\n5 6\n"; // one good 2-D specimen
// The warning text when a line lacks "=", reported through the error box rather than raised.
const std::string kNoEquals = "Error in input file, \"=\" not found";

// Text made on demand: a head, then `bodySize` bytes of a repeated pattern,
// none of it stored beyond one chunk, so a file of hundreds of megabytes
// costs no memory. Counts the bytes handed out.
class GeneratedText : public std::streambuf {
public:
    GeneratedText(std::string head, std::size_t bodySize, const std::string& pattern)
        : FHead(std::move(head)), FBodyLeft(bodySize), FChunk(1u << 16)
    {
        // The 64 KiB chunk is filled once, cycling through the pattern, and served again on every
        // refill.
        for (std::size_t i = 0; i < FChunk.size(); ++i)
            FChunk[i] = pattern[i % pattern.size()];
    }
    std::size_t produced() const { return FProduced; }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        // The head goes out once, whole, before any body; an empty head passes straight to the
        // body.
        if (!FHeadDone) {
            FHeadDone = true;
            if (!FHead.empty()) {
                setg(FHead.data(), FHead.data(), FHead.data() + FHead.size());
                FProduced += FHead.size();
                return traits_type::to_int_type(*gptr());
            }
        }
        if (FBodyLeft == 0)
            return traits_type::eof();
        // Each refill hands out at most one chunk, so a 300 MiB body takes 4800 refills of 65536
        // bytes, and FProduced counts bytes handed out whether or not the reader used them.
        const std::size_t n = std::min(FBodyLeft, FChunk.size());
        FBodyLeft -= n;
        FProduced += n;
        setg(FChunk.data(), FChunk.data(), FChunk.data() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string FHead;
    bool FHeadDone = false;
    std::size_t FBodyLeft;
    std::vector<char> FChunk;
    std::size_t FProduced = 0;
};

// Text that fails with an input-output error after its last character, as a
// file on a failing disk or a dropped network share does.
class FailingText : public std::streambuf {
public:
    explicit FailingText(std::string text) : FText(std::move(text)) { }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        // The second request throws instead of returning end of file, so the failure follows the
        // text's last character.
        if (FGiven)
            throw std::ios_base::failure("device error");
        FGiven = true;
        setg(FText.data(), FText.data(), FText.data() + FText.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string FText;
    bool FGiven = false;
};

// A megabyte of lines, more than the reader takes in at once, so that the
// failure comes while these lines are being read.
std::string Lines(const std::string& line)
{
    std::string s;
    // Repeats the line until at least 1 << 20 bytes are built; "1 1" lines of four bytes give
    // 262144 lines.
    while (s.size() < (1u << 20))
        s += line + "\n";
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Every message of the reader, with the data set gone afterwards.

struct ErrorCase {
    const char* name;
    std::string text;
    std::string message;
    // Whether ReadVekFile checks that every specimen has enough landmarks and the same number as
    // the first.
    bool check = false;
    char decimal = '.';
    // The error-box texts the read must have produced before raising.
    std::vector<std::string> boxes = {};
};

// GoogleTest prints a parameter through this overload, so a failing case shows its name.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ReaderErrors : public ::testing::TestWithParam<ErrorCase> { };

TEST_P(ReaderErrors, RaisesItsMessageAndDropsTheDataSet)
{
    const ErrorCase& c = GetParam();
    const ReadOutcome r = Read(c.text, c.check, c.decimal);
    // Without a raised error the checks below say nothing useful, so the case stops here.
    ASSERT_TRUE(r.raised) << "read ended with " << (r.ok ? "true" : "false");
    EXPECT_EQ(r.message, c.message);
    // Every error in the table leaves the caller's data set released.
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.boxes, c.boxes);
}

const std::string kBadCoord = "\nBad decimal character in coordinates?";
const std::string kBadRadii = "\nBad decimal character in radii? should be:.";
// The first specimen's default ID is 0, its 0-based index; this prefix ends just after the ID and
// is the whole message for several outline cases.
const std::string kOutlineError = "Error in reading outline for specimen 1 (ID=0";

INSTANTIATE_TEST_SUITE_P(ReaderTable, ReaderErrors,
    ::testing::Values(
        // the first keyword line
        ErrorCase {"FirstKeywordNotLM", "ID=A\n" + S, "Invalid format: a vek file must begin with LM= or LM3="},
        ErrorCase {"FirstLineBlankBeforeEquals", "LM =3\n1 2\n3 4\n5 6\n",
            "Invalid format: a vek file must begin with LM= or LM3="},
        ErrorCase {"FirstLineWithoutEquals", "3 landmarks\n" + S,
            "Invalid format: a vek file must begin with LM= or LM3=", false, '.', {kNoEquals}},
        // keywords
        ErrorCase {
            "LaterBlankBeforeEquals", S + "LM =3\n1 2\n3 4\n5 6\n", "Error in file,\nunrecognized parameter: LM "},
        ErrorCase {"UnknownKeywordInUpperCase", S + "Colour=red\n", "Error in file,\nunrecognized parameter: COLOUR"},
        ErrorCase {"PointsAtTopLevel", S + "POINTS=2\n", "Error in file,\nunrecognized parameter: POINTS"},
        // landmark counts, checked
        ErrorCase {"TooFewLandmarks2D", "LM=2\n1 1\n2 2\n", "Error in specimen 1 (ID=),\ntoo few landmarks (2)", true},
        ErrorCase {"NoLandmarks2D", "LM=0\n", "Error in specimen 1 (ID=),\ntoo few landmarks (0)", true},
        ErrorCase {"CountMismatch2D", Record(6) + Record(5),
            "Error in specimen 2, number of landmarks (5)\nnot the same as for previous specimen (6)", true},
        ErrorCase {"TooFewLandmarks3D", "LM3=2\n1 1 1\n2 2 2\n", "Error in specimen 1 (ID=),\ntoo few landmarks", true},
        ErrorCase {"CountMismatch3D", Record(3, "LM3") + Record(4, "LM3"),
            "Error in specimen 2 (ID=),\nnumber of landmarks not\nthe same as for previous specimen", true},
        // duplicates
        ErrorCase {"CurvesTwice", S + "CURVES=1\nPOINTS=0\nCURVES=1\nPOINTS=0\n",
            "Error in file,\nCURVES given more than once\nfor same specimen"},
        ErrorCase {"OutlinesTwice", S + "OUTLINES=0\nOUTLINES=0\n",
            "Error in file,\nOUTLINES given more than once\nfor same specimen"},
        ErrorCase {"ImageTwice", S + "IMAGE=a.jpg\nIMAGE=b.jpg\n",
            "Error in file,\nIMAGE given more than once\nfor same specimen"},
        ErrorCase {"CommentTwice", S + "COMMENT=a\nCOMMENT=b\n",
            "Error in file,\nCOMMENT given more than once\nfor same specimen"},
        ErrorCase {"VariablesTwice", S + "VARIABLES=a\nVARIABLES=b\n",
            "Error in file,\nVARIABLES given more than once\nfor same specimen"},
        ErrorCase {
            "ScaleTwice", S + "SCALE=2\nSCALE=3\n", "Error in file,\nSCALE given more than once\nfor same specimen"},
        ErrorCase {"ScaleNotANumber", S + "SCALE=abc\n", "'abc' is not a valid floating point value"},
        // section keywords
        ErrorCase {"CurveWithoutPoints", S + "CURVES=1\nPTS=2\n1 1\n2 2\n", "Error in file,\nPOINTS= not found"},
        ErrorCase {"CurvePointsAfterBlank", S + "CURVES=1\n POINTS=1\n1 1\n", "Error in file,\nPOINTS= not found"},
        ErrorCase {"OutlineUnknownKind", S + "OUTLINES=1\nCIRCLE=3\n",
            "Error in file,\nPOINTS= or CHAIN= or RADII= not found"},
        // coordinate lines
        ErrorCase {"ThreeNumbersIn2D", "LM=3\n1 2\n3 4 5\n5 6\n", "Error in reading coordinates: 3 4 5"},
        ErrorCase {"TwoNumbersIn3D", "LM3=3\n1 2 3\n4 5\n6 7 8\n", "Error in reading coordinates: 4 5"},
        ErrorCase {"CoordinatesTooLarge", S + "LM=3\n1e300 0\n0 1\n1 1\n",
            "Error in specimen 2 (ID=1),\ncoordinates too large to compute with"},
        // finite sums, but too near the end of the range to survive rounding in a written file
        ErrorCase {"CoordinatesNearTheEndOfTheRange",
            S + "LM=3\n9.48075190810917e153 0\n-9.48075190810917e153 0\n0 0\n",
            "Error in specimen 2 (ID=1),\ncoordinates too large to compute with"},
        ErrorCase {
            "BlankLineAmongCoordinates", "LM=3\n1 2\n\n3 4\n5 6\n", "Error in reading coordinates: line 3 is empty"},
        ErrorCase {
            "CurvePointWithThreeNumbers", S + "CURVES=1\nPOINTS=1\n1 2 3\n", "Error in reading coordinates: 1 2 3"},
        ErrorCase {
            "CoordinateNotANumber", "LM=3\n1 2\n3 4x\n5 6\n", "'4x' is not a valid floating point value" + kBadCoord},
        ErrorCase {"PeriodWhileCommaIsDecimal", "LM=3\n1,5 2\n3.5 4\n5 6\n",
            "'3.5' is not a valid floating point value" + kBadCoord, false, ','},
        ErrorCase {"CommaWhilePeriodIsDecimal", "LM=3\n1,5 2\n3 4\n5 6\n",
            "'1,5' is not a valid floating point value" + kBadCoord},
        // outline numbers
        ErrorCase {"OutlinePointNotANumber", S + "OUTLINES=1\nPOINTS=1\n1 2a\n",
            "'2a' is not a valid floating point value\nBad decimal character in XY points? should be:."},
        ErrorCase {"OutlinePointWithPeriodWhileComma", "LM=3\n1 2\n3 4\n5 6\nOUTLINES=1\nPOINTS=1\n1.5 2\n",
            "'1.5' is not a valid floating point value\nBad decimal character in XY points? should be:,", false, ','},
        ErrorCase {"OutlinePointOneNumber", S + "OUTLINES=1\nPOINTS=1\n5\n", "Error in reading coordinates: 5"},
        ErrorCase {
            "OutlinePointOutOfIntRange", S + "OUTLINES=1\nPOINTS=1\n1e10 1\n", "Error in reading coordinates: 1e10 1"},
        ErrorCase {"RadiiCentreNotANumber", S + "OUTLINES=1\nRADII=2\n1 2 3 x\n5 6\n",
            "'x' is not a valid floating point value" + kBadRadii},
        ErrorCase {"RadiiStartNotAnInteger", S + "OUTLINES=1\nRADII=2\n1.5 2 3 4\n5 6\n",
            "Error in file,\n\"1.5\" not a valid integer" + kBadRadii},
        ErrorCase {"RadiusNotANumber", S + "OUTLINES=1\nRADII=2\n1 2 3 4\n5 y\n",
            "'y' is not a valid floating point value" + kBadRadii},
        // radii beyond the count are neither kept nor dropped unsaid
        ErrorCase {"MoreRadiiThanCounted", S + "OUTLINES=1\nRADII=2\n1 2 3 4\n5 6 7\n",
            kOutlineError + "),\nline 8 holds more radii than RADII= gives (2)"},
        ErrorCase {"MoreRadiiOnASecondLine", S + "ID=a b\nOUTLINES=1\nRADII=-3\n1 2 3 4\n5 6\n7 8\n",
            "Error in reading outline for specimen 1 (ID=a b),\nline 10 holds more radii than RADII= gives (3)"},
        ErrorCase {"RadiiXYNotANumber", S + "OUTLINES=1\nRADIIXY=1\n1 q\n",
            "'q' is not a valid floating point value\nBad decimal character in XY radii?"},
        ErrorCase {"RadiiXYOneNumber", S + "OUTLINES=1\nRADIIXY=1\n7\n",
            "'' is not a valid floating point value\nBad decimal character in XY radii?", false, '.',
            {"Too few tokens in input parameter line"}},
        ErrorCase {
            "RadiiXYOutOfIntRange", S + "OUTLINES=1\nRADIIXY=1\n1 -3e9\n", "Error in reading coordinates: 1 -3e9"},
        // counts
        ErrorCase {"LandmarkCountNotAnInteger", "LM=x\n", "Error in file,\n\"x\" not a valid integer"},
        ErrorCase {"LandmarkCountReal", "LM=3.0\n1 2\n", "Error in file,\n\"3.0\" not a valid integer"},
        ErrorCase {"LandmarkCountBeyondInt", "LM=99999999999\n", "Error in file,\n\"99999999999\" not a valid integer"},
        ErrorCase {"NegativeLandmarkCount", "LM=-5\n", "Error in file,\n\"-5\" not a valid integer"},
        ErrorCase {"CurveCountNotAnInteger", S + "CURVES=2.5\n", "Error in file,\n\"2.5\" not a valid integer"},
        ErrorCase {
            "CurvePointCountNotAnInteger", S + "CURVES=1\nPOINTS=abc\n", "Error in file,\n\"abc\" not a valid integer"},
        ErrorCase {"ChainCountNotAnInteger", S + "OUTLINES=1\nCHAIN=z\n", "Error in file,\n\"z\" not a valid integer"},
        // read errors inside outlines
        ErrorCase {"ChainStartNotAnInteger", S + "OUTLINES=1\nCHAIN=3\n1 x\n012\n", kOutlineError},
        ErrorCase {"ChainStartWithIdentifier", S + "ID=Z9\nOUTLINES=1\nCHAIN=3\nx 1\n012\n",
            "Error in reading outline for specimen 1 (ID=Z9 "},
        ErrorCase {"ChainStartBeyondInt", S + "OUTLINES=1\nCHAIN=3\n1 3000000000\n012\n", kOutlineError},
        ErrorCase {
            "ChainStartOfNineteenDigits", S + "OUTLINES=1\nCHAIN=3\n9999999999999999999 1\n012\n", kOutlineError},
        ErrorCase {"ChainInSecondSpecimen", S + S + "OUTLINES=1\nCHAIN=3\n1\n",
            "Error in reading outline for specimen 2 (ID=1"},
        // truncated files
        ErrorCase {
            "TruncatedAfterTwoPoints", "LM=3\n1 2\n3 4\n", "Error in reading coordinates: the file ends at line 4"},
        ErrorCase {"TruncatedInLastLine", "LM=3\n1 2\n3 4\n5", "Error in reading coordinates: 5"},
        ErrorCase {
            "TruncatedInANumber", "LM=3\n1 2\n3 4\n5 6.2e", "'6.2e' is not a valid floating point value" + kBadCoord},
        ErrorCase {"TruncatedInRadii", S + "OUTLINES=1\nRADII=5\n1 2 3 4\n1 2\n", kOutlineError},
        ErrorCase {"TruncatedBeforeChainStart", S + "OUTLINES=1\nCHAIN=3\n", kOutlineError},
        // absurd counts end at the lines that are missing
        ErrorCase {
            "HugeLandmarkCount", "LM=2000000000\n1 2\n3 4\n", "Error in reading coordinates: the file ends at line 4"},
        ErrorCase {
            "HugeLandmarkCount3D", "LM3=2000000000\n1 2 3\n", "Error in reading coordinates: the file ends at line 3"},
        ErrorCase {
            "HugeCurveCount", S + "CURVES=2000000000\n", "Error in file,\nPOINTS= not found", false, '.', {kNoEquals}},
        ErrorCase {"HugeCurvePointCount", S + "CURVES=1\nPOINTS=2000000000\n1 1\n",
            "Error in reading coordinates: the file ends at line 8"},
        ErrorCase {"HugeOutlineCount", S + "OUTLINES=2000000000\n",
            "Error in file,\nPOINTS= or CHAIN= or RADII= not found", false, '.', {kNoEquals}},
        ErrorCase {"HugeOutlinePointCount", S + "OUTLINES=1\nPOINTS=2000000000\n1 1\n",
            "Error in reading coordinates: the file ends at line 8"},
        // codes the file never gave are not made up
        ErrorCase {"ChainCutShort", S + "OUTLINES=1\nCHAIN=5\n10 20\n012\n", kOutlineError},
        ErrorCase {"HugeChainCount", S + "OUTLINES=1\nCHAIN=500000000\n1 2\n0123", kOutlineError},
        ErrorCase {"HugeRadiiCount", S + "OUTLINES=1\nRADII=-2147483648\n1 2 3 4\n5 6\n", kOutlineError},
        ErrorCase {"HugeRadiiXYCount", S + "OUTLINES=1\nRADIIXY=2000000000\n1 1\n",
            "'' is not a valid floating point value\nBad decimal character in XY radii?"},
        // an over-long line
        ErrorCase {"LineLongerThanTheCap", "LM=3\n" + std::string(TTextFile::kMaxLine + 1, '1') + "\n",
            "Error in file,\nline 2 is longer than 4194304 characters"}),
    [](const ::testing::TestParamInfo<ErrorCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// The format.

TEST(ReaderFormat, WorkedExample)
{
    // Keywords after the landmarks, in any order, belong to the same specimen.
    const ReadOutcome r = Read("LM=3\n"
                               "10.5 20.25\n"
                               "30 40\n"
                               "50.125 60\n"
                               "CURVES=1\n"
                               "POINTS=2\n"
                               "11 21\n"
                               "12 22\n"
                               "IMAGE=specimen01.jpg\n"
                               "ID=A1\n"
                               "SCALE=0.0125\n");
    // Checking for a raise first prints the message when the read fails.
    ASSERT_FALSE(r.raised) << r.message;
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.data->Count(), 1);
    const TSpecimen& s = (*r.data)[0];
    EXPECT_EQ(r.first, &s);
    EXPECT_EQ(s.nLM(), 3u);
    EXPECT_EQ(s.nDims(), 2u);
    EXPECT_EQ(s.GetXY(1), (Tcoords {10.5, 20.25}));
    EXPECT_EQ(s.GetXY(3), (Tcoords {50.125, 60}));
    EXPECT_EQ(s.nCurves(), 1u);
    EXPECT_EQ(s.getCXY(1, 2), (Tcoords {12, 22}));
    EXPECT_EQ(s.ImageFn(), "specimen01.jpg");
    // A one-word ID is stored with a blank after it.
    EXPECT_EQ(s.ID(), "A1 ");
    EXPECT_EQ(s.scale(), 0.0125);
    EXPECT_TRUE(r.data->AnyImages());
    // centroid, size and extents come with the coordinates, before the curves
    EXPECT_NEAR(s.Centroid()[0], (10.5 + 30 + 50.125) / 3, 1e-12);
    EXPECT_GT(s.csize(), 0.0);
    EXPECT_EQ(s.xMin(), 10.5);
    EXPECT_EQ(s.yMax(), 60.0);
    EXPECT_TRUE(r.boxes.empty());
}

TEST(ReaderFormat, TextValuesKeepTheirBlanks)
{
    enum Field { Id, Image, Comment, Variables };
    const std::string longRest(1200, 'c');
    const struct {
        std::string line;
        Field field;
        std::string stored;
    } cases[] = {
        {"ID=A1", Id, "A1 "},
        {"ID=Lot 7   B", Id, "Lot 7   B"},
        {"ID=Lot   7", Id, "Lot 7"},
        {"id=   x   ", Id, "x "},
        {"ID=a\tb c", Id, "a\tb c"}, // only the blank separates the first word
        {"ID=A1\r", Id, "A1 "},
        {"IMAGE=my  photo.jpg", Image, "my photo.jpg"},
        {"IMAGE=pic.jpg", Image, "pic.jpg"},
        {"IMAGE=", Image, ""}, // names no photograph
        {"IMAGE=   ", Image, ""},
        {"Image=photos/pic 1.jpg", Image, "photos/pic 1.jpg"},
        {"COMMENT=a  b", Comment, "a b"},
        {"COMMENT=x=y", Comment, "x=y "},
        {"COMMENT=w " + longRest + " end", Comment, "w " + std::string(999, 'c')},
        {"VARIABLES=x", Variables, "x "},
        {"VARIABLES=1 2  3", Variables, "1 2  3"},
    };
    // The value is split at its first blanks: first word, one blank, then the rest with leading
    // blanks dropped, so "Lot   7" becomes "Lot 7" and "A1" becomes "A1 ". ID, COMMENT and
    // VARIABLES keep that blank with no rest; IMAGE drops it, so "pic.jpg" stays as is and a blank
    // value names no file. A trailing carriage return is removed, and the long COMMENT shows the
    // rest cut to 999 characters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        const ReadOutcome r = Read(S + c.line + "\n");
        ASSERT_TRUE(r.ok) << r.message;
        const TSpecimen& s = (*r.data)[0];
        const std::string& got = c.field == Id ? s.ID()
            : c.field == Image                 ? s.ImageFn()
            : c.field == Comment               ? s.comment()
                                               : s.Variables();
        EXPECT_EQ(got, c.stored);
        // AnyImages turns true only when an IMAGE line names a file.
        EXPECT_EQ(r.data->AnyImages(), c.field == Image && !c.stored.empty());
    }
}

TEST(ReaderFormat, CoordinateNotation)
{
    const struct {
        char decimal;
        std::string line;
        double x, y;
    } cases[] = {
        {'.', "1.5 2.25", 1.5, 2.25},
        {'.', "1\t2", 1, 2},
        {'.', "  -3.5 \t +4  ", -3.5, 4},
        {'.', "1.5e2 -2.5E-1", 150, -0.25},
        {'.', "1e+3 .5", 1000, 0.5},
        {'.', "7 8\r", 7, 8},
        {'.', "\"1.5\" 2", 1.5, 2}, // a quoted token loses its quotes
        {',', "1,5 2,25", 1.5, 2.25},
        {',', "1,5e2 -3", 150, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Only landmark 1 varies; the two zero landmarks make up the count of three. Tokens split
        // at blanks and tabs and may carry a sign, an exponent or no leading digit; a trailing
        // carriage return and surrounding quotes are dropped.
        const ReadOutcome r = Read("LM=3\n" + c.line + "\n0 0\n0 0\n", false, c.decimal);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ((*r.data)[0].GetXY(1), (Tcoords {c.x, c.y}));
    }

    // With ',' as decimal character SCALE takes a comma too; getXY3(1, 1) is the first coordinate
    // of landmark 1.
    const ReadOutcome r = Read("LM3=3\n1,5 2 3\n0 0 0\n0 0 0\nSCALE=0,0125\n", false, ',');
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ((*r.data)[0].getXY3(1, 1), 1.5);
    EXPECT_EQ((*r.data)[0].scale(), 0.0125);
}

TEST(ReaderFormat, KeywordsIgnoreCaseAndLabelsAreIgnored)
{
    // Blank lines before the first keyword are skipped and words after a count, "Aligned-3" and
    // "label", are ignored. The second and third specimens get the default IDs "1" and "2", their
    // 0-based indices, because no ID line follows them.
    const ReadOutcome r = Read("  \n\n   lm=4 Aligned-3\n1 1\n2 2\n3 3\n4 4\nId=x\nscale=0\nScale=2\n\n"
                               "LM=4\n1 1\n2 2\n3 3\n4 4\nlM3=3 label\n1 2 3\n4 5 6\n7 8 9\n");
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.data->Count(), 3);
    EXPECT_EQ((*r.data)[0].nLM(), 4u);
    EXPECT_EQ((*r.data)[0].ID(), "x ");
    EXPECT_EQ((*r.data)[0].scale(), 2.0); // a first SCALE of 0 is no scale
    EXPECT_EQ((*r.data)[1].ID(), "1");
    EXPECT_EQ((*r.data)[2].ID(), "2");
    EXPECT_EQ((*r.data)[2].nDims(), 3u);
    EXPECT_EQ((*r.data)[2].getXY3(3, 3), 9.0);
    EXPECT_FALSE(r.data->AnyImages());
}

TEST(ReaderFormat, DefaultIdentifiersAndMeans)
{
    // two triangles of centroid size sqrt(12) about (1, 1) and (11, 11), and a
    // 3-D specimen that counts in the divisor but not in the sums
    const ReadOutcome r = Read("LM=3\n0 0\n3 0\n0 3\nLM=3\n10 10\n13 10\n10 13\nLM3=3\n1 1 1\n2 2 2\n3 3 3\n");
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.data->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*r.data)[i].ID(), std::to_string(i));
    // The triangles' centroids are (1, 1) and (11, 11) and the 3-D specimen adds nothing to the
    // sums, so means.x is (1 + 11) / 3 = 4. Each triangle's squared distances from its centroid
    // are 2, 5 and 5, summing to 12.
    EXPECT_NEAR(r.means.x, 4.0, 1e-12);
    EXPECT_NEAR(r.means.y, 4.0, 1e-12);
    EXPECT_NEAR(r.means.csize, 2 * std::sqrt(12.0) / 3, 1e-12);
    EXPECT_NEAR((*r.data)[1].csize(), std::sqrt(12.0), 1e-12);
    EXPECT_EQ((*r.data)[1].xMax(), 13.0);
    EXPECT_EQ((*r.data)[2].csize(), 0.0); // 3-D specimens are stored as read
    EXPECT_TRUE(r.means.stopReason.empty());
}

TEST(ReaderFormat, EmptyOrBlankFileIsAnEmptyDataSet)
{
    const std::string cases[] = {"", "\n\n\n", "  \n\t\n \r\n   ", std::string(1000, '\0')};
    for (const auto& text : cases) {
        SCOPED_TRACE(text.size());
        const ReadOutcome r = Read(text);
        // Whitespace, carriage returns and a thousand NUL bytes all read as blank, giving an empty
        // data set with zero means rather than a failure.
        EXPECT_TRUE(r.ok);
        EXPECT_FALSE(r.raised) << r.message;
        ASSERT_NE(r.data, nullptr);
        EXPECT_EQ(r.data->Count(), 0);
        EXPECT_EQ(r.first, nullptr);
        EXPECT_EQ(r.means.x, 0.0);
        EXPECT_EQ(r.means.csize, 0.0);
    }
}

TEST(ReaderFormat, LineWithoutEqualsRepeatsThePreviousKeyword)
{
    // after ID the stray line sets the identifier to a single blank and reading goes on
    ReadOutcome r = Read(S + "ID=A\nstray words\n" + S);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ((*r.data)[0].ID(), " ");
    EXPECT_EQ(r.data->Count(), 2);
    // The missing "=" is reported once through the error box, not raised.
    EXPECT_EQ(r.boxes, std::vector<std::string> {kNoEquals});

    // after LM it is a landmark line without a count: reading stops, nothing kept
    r = Read(S + S + "stray\n");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.raised) << r.message;
    // The read stops without raising: ok is false and the data set is released.
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.boxes, std::vector<std::string> {kNoEquals});
}

TEST(ReaderFormat, MissingCountsStopTheReading)
{
    const struct {
        const char* what;
        std::string text;
        int kept; // specimens left in the data set; -1: no data set
    } cases[] = {
        {"first LM without a count", "LM=\n1 2\n", 0},
        {"second LM without a count", S + "LM=\n1 2\n", -1},
        {"second LM of -1", S + "LM=-1\n", -1},
        {"LM3 without a count", S + S + "LM3=\n", 2},
        {"LM3 of -1", S + S + "LM3=-1 x\n", 2},
        {"CURVES without a count", S + "CURVES=\n", -1},
        {"CURVES of -1", S + "CURVES=-1\n", -1},
        {"curve POINTS without a count", S + "CURVES=1\nPOINTS=\n", -1},
        {"OUTLINES without a count", S + "OUTLINES=\n", -1},
        {"outline POINTS without a count", S + "OUTLINES=1\nPOINTS=\n", -1},
        {"RADII without a count", S + "OUTLINES=1\nRADII=\n1 2 3 4\n", -1},
        {"RADII start line of three words", S + "OUTLINES=1\nRADII=2\n1 2 3\n5 6\n", -1},
        {"RADII start line with a tab", S + "OUTLINES=1\nRADII=2\n1 2\t3 4\n5 6\n", -1},
        {"RADIIXY of -1", S + "OUTLINES=1\nRADIIXY=-1\n", -1},
        {"CHAIN without a count", S + "OUTLINES=1\nCHAIN=\n1 2\n", -1},
        // the end of the file leaves POINTS in force, now without a count
        {"file ends between curves", S + "CURVES=2\nPOINTS=1\n1 1\n", -1},
        {"file ends between outlines", S + "OUTLINES=2\nPOINTS=1\n1 1\n", -1},
    };
    // Missing or negative counts stop the read without raising and set stopReason. After a later
    // 2-D LM, a curve or an outline nothing is kept, an LM3 without a count keeps the specimens
    // before it, and a first LM without one leaves an empty data set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadOutcome r = Read(c.text);
        EXPECT_FALSE(r.raised) << r.message;
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.means.stopReason.empty());
        if (c.kept < 0) {
            EXPECT_EQ(r.data, nullptr);
        } else {
            ASSERT_NE(r.data, nullptr);
            EXPECT_EQ(r.data->Count(), c.kept);
            EXPECT_EQ(r.first, c.kept > 0 ? &(*r.data)[0] : nullptr);
        }
    }
    // the stop names its cause
    EXPECT_EQ(Read(S + "LM=\n").means.stopReason, "Reading stopped at line 5:\nLM= without a valid count");
    EXPECT_EQ(Read(S + "OUTLINES=1\nRADII=2\n1 2 3\n5 6\n").means.stopReason,
        "Reading stopped at line 7:\nthe line after RADII= must hold four numbers");
    // the means of the specimens kept are means, not sums
    const ReadOutcome r = Read("LM=3\n0 0\n3 0\n0 3\nLM=3\n10 10\n13 10\n10 13\nLM3=\n");
    EXPECT_NEAR(r.means.x, 6.0, 1e-12);
}

TEST(ReaderFormat, LandmarkCountChecksOnlyWhenAsked)
{
    const std::string text = Record(6) + Record(5) + "LM=0\n" + Record(2);
    ReadOutcome r = Read(text, false);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.data->Count(), 4);
    EXPECT_EQ((*r.data)[0].nLM(), 6u);
    EXPECT_EQ((*r.data)[1].nLM(), 5u);
    EXPECT_EQ((*r.data)[2].nLM(), 0u);
    // Unchecked, a specimen of 0 landmarks is kept, with no coordinate array.
    EXPECT_EQ((*r.data)[2].xy(), nullptr);
    EXPECT_EQ((*r.data)[3].GetXY(2), (Tcoords {2, 4}));

    // With the check on, the same text raises and releases the data set.
    r = Read(text, true);
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.data, nullptr);

    r = Read(Record(4) + Record(4) + Record(4), true);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.data->Count(), 3);
}

// Unchecked, a later specimen may have more landmarks than the first; the
// superimposition takes the first specimen's number, and the user is told
// which specimens are cut.
TEST(ReaderFormat, LaterSpecimensWithMoreLandmarksAreNamed)
{
    // The ID line follows the second record, so it names specimen 2; specimen 3, with fewer
    // landmarks than the first, brings no warning.
    ReadOutcome r = Read(Record(4) + Record(5) + "ID=big one\n" + Record(3), false);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.boxes,
        std::vector<std::string> {"Specimen 2 (ID=big one) has 5 landmarks, more than the first "
                                  "specimen (4);\nthe superimposition uses only its first 4."});
    std::string many = Record(3);
    for (int k = 0; k < 7; ++k)
        many += Record(4);
    // Seven later specimens of 4 landmarks follow one of 3: the message names the first five, by
    // default IDs 1 to 5, and counts the other two.
    r = Read(many, false);
    EXPECT_EQ(r.boxes,
        std::vector<std::string> {"Specimens 2 (ID=1), 3 (ID=2), 4 (ID=3), 5 (ID=4), 6 (ID=5) and 2 "
                                  "more have more landmarks than the first specimen (3);\nthe "
                                  "superimposition uses only their first 3."});
    EXPECT_TRUE(Read(Record(4) + Record(4) + Record(3), false).boxes.empty());
}

TEST(ReaderFormat, Curves)
{
    // CURVES=3 is followed by three POINTS sections, the second empty and the third in lower case,
    // and the ID line after them still belongs to the same specimen; getCXY takes curve then
    // point, both from 1.
    const ReadOutcome r = Read(S + "CURVES=3\nPOINTS=2\n11 21\n12 22\nPOINTS=0\npoints=1\n-1 -2\nID=after\n");
    ASSERT_TRUE(r.ok) << r.message;
    const TSpecimen& s = (*r.data)[0];
    ASSERT_EQ(s.nCurves(), 3u);
    EXPECT_EQ(s.GetNcurvesI(1), 2u);
    EXPECT_EQ(s.GetNcurvesI(2), 0u);
    EXPECT_EQ(s.getCXY(1, 2), (Tcoords {12, 22}));
    EXPECT_EQ(s.getCXY(3, 1), (Tcoords {-1, -2}));
    EXPECT_EQ(s.ID(), "after ");
}

// ---------------------------------------------------------------------------
// Outlines.

TEST(ReaderOutlines, ClockwiseRadiiOverTwoLines)
{
    std::string line1, line2;
    for (int i = 1; i <= 20; ++i) {
        line1 += std::to_string(i) + ".5 ";
        line2 += ' '; // appended piecewise: GCC 12 warns falsely about " " + std::string at -O3
        line2 += std::to_string(20 + i) + ".5";
    }
    // RADII=-40 reads 40 radii and marks the outline clockwise; the start line holds x1, y1, xBar
    // and yBar, separated by any number of blanks.
    const std::string head = S + "OUTLINES=2\nRADII=-40\n10  20 5.5 6.5\n";
    for (const std::string& between : {std::string(), std::string("\n")}) { // a single blank line is skipped
        SCOPED_TRACE(between.empty() ? "radii directly" : "after a blank line");
        // Radii may span lines: 1.5 to 20.5 on the first and 21.5 to 40.5 on the second, so radius
        // i is i + 0.5. The second outline, RADII=2, is counter-clockwise with one radius per
        // line.
        const ReadOutcome r = Read(head + between + line1 + "\n" + line2 + "\nRADII=2\n1 1 0 0\n7\n8\nID=x\n");
        ASSERT_TRUE(r.ok) << r.message;
        const TSpecimen& s = (*r.data)[0];
        ASSERT_EQ(s.OutlineList()->Count(), 2);
        const TOutline& o = (*s.OutlineList())[0];
        EXPECT_EQ(o.kind(), TOutlineKind::OutlineRadii);
        EXPECT_TRUE(o.clockwise());
        EXPECT_EQ(o.n(), 40u);
        EXPECT_EQ(o.capacity(), 40u);
        EXPECT_EQ(o.x1(), 10);
        EXPECT_EQ(o.y1(), 20);
        EXPECT_EQ(o.xBar(), 5.5);
        EXPECT_EQ(o.yBar(), 6.5);
        for (unsigned i = 1; i <= 40; ++i)
            EXPECT_EQ(o.getri(i), i + 0.5);
        const TOutline& o2 = (*s.OutlineList())[1];
        EXPECT_FALSE(o2.clockwise());
        EXPECT_EQ(o2.getri(2), 8.0);
        EXPECT_EQ(s.ID(), "x ");
    }
}

TEST(ReaderOutlines, ChainCodes)
{
    const struct {
        const char* what;
        std::string section;
        int x1, y1;
        std::vector<int> codes;
    } cases[] = {
        {"one line of codes", "CHAIN=5\n10 20\n0123 4\n", 10, 20, {0, 1, 2, 3, 4}},
        {"start across lines, rest of its line skipped", "CHAIN=3\n-10\n20 77\n0\n8 9 x 1\n2\n", -10, 20, {0, 1, 2}},
        {"codes after a blank line", "CHAIN=2\n1 2\n\n76\n", 1, 2, {7, 6}},
    };
    // The start coordinates may span lines, and the rest of the line holding y1, here 77, is
    // skipped. Codes are read digit by digit and characters other than 0 to 7 are passed over, so
    // "8 9 x 1" adds only 1 and "0123 4" gives five codes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadOutcome r = Read(S + "OUTLINES=1\n" + c.section + "ID=next\n");
        ASSERT_TRUE(r.ok) << r.message;
        const TSpecimen& s = (*r.data)[0];
        const TOutline& o = (*s.OutlineList())[0];
        EXPECT_EQ(o.kind(), TOutlineKind::OutlineChain);
        EXPECT_EQ(o.x1(), c.x1);
        EXPECT_EQ(o.y1(), c.y1);
        ASSERT_EQ(o.n(), c.codes.size());
        for (unsigned i = 1; i <= c.codes.size(); ++i)
            EXPECT_EQ(o.geti(i), c.codes[i - 1]) << "code " << i;
        EXPECT_EQ(s.ID(), "next "); // the keyword after the codes is read as one
    }
}

// A line of radii is split once; its words are those of CountWords and
// NthWord: only the blank separates, tabs stay inside words.
TEST(ReaderOutlines, WordsOfALineAsCountWordsAndNthWordGiveThem)
{
    for (std::string line : {"", "   ", "1", " 1  2   3 ", "\t1\t2 3\t", "a\tb  c", "x \r"}) {
        SCOPED_TRACE(line);
        const std::vector<std::string_view> words = BlankWords(line);
        // CountWords takes a modifiable string, so it gets a copy of the line.
        std::string counted = line;
        ASSERT_EQ(static_cast<int>(words.size()), CountWords(counted));
        // NthWord numbers words from 1, the vector from 0.
        for (int w = 1; w <= static_cast<int>(words.size()); ++w)
            EXPECT_EQ(words[static_cast<std::size_t>(w - 1)], NthWord(line, w, {}));
    }
}

TEST(ReaderOutlines, PointsRoundHalvesToEven)
{
    const ReadOutcome r
        = Read(S + "OUTLINES=2\nPOINTS=3\n2.5 3.5 99\n-2.5\t-0.5\n1.4999 2.5001\nRADIIXY=2\n0.5 1.5\n-1.5  7\n");
    ASSERT_TRUE(r.ok) << r.message;
    const TOutlineList& list = *(*r.data)[0].OutlineList();
    const TOutline& p = list[0];
    EXPECT_EQ(p.kind(), TOutlineKind::OutlineXY);
    EXPECT_EQ(p.n(), 3u);
    // Rounding goes to the nearest integer with ties to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives
    // -2, -0.5 gives 0, 1.4999 gives 1 and 2.5001 gives 3. The third number, 99, is ignored and a
    // tab separates as a blank does.
    const int expectedPoints[3][2] = {{2, 4}, {-2, 0}, {1, 3}};
    for (unsigned i = 1; i <= 3; ++i)
        for (unsigned j = 1; j <= 2; ++j)
            EXPECT_EQ(p.getPij(i, j), expectedPoints[i - 1][j - 1]) << i << "," << j;
    const TOutline& q = list[1];
    EXPECT_EQ(q.kind(), TOutlineKind::OutlineRadiiXY);
    EXPECT_EQ(q.n(), 2u);
    // RADIIXY rounds the same way: 0.5 to 0, 1.5 to 2 and -1.5 to -2.
    EXPECT_EQ(q.getRij(1, 1), 0);
    EXPECT_EQ(q.getRij(1, 2), 2);
    EXPECT_EQ(q.getRij(2, 1), -2);
    EXPECT_EQ(q.getRij(2, 2), 7);
}

// ---------------------------------------------------------------------------
// Input-output errors while reading.

TEST(ReaderReadErrors, NameTheSectionBeingRead)
{
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"inside a curve", S + "CURVES=1\nPOINTS=2000000\n" + Lines("1 1"),
            "Error in reading curve for specimen 1 (ID=0)"},
        {"inside chain codes", S + "ID=Q\nOUTLINES=1\nCHAIN=20000000\n1 2\n" + Lines("0123456701234567"),
            "Error in reading outline for specimen 1 (ID=Q "},
        {"inside radii", S + "OUTLINES=1\nRADII=2000000\n1 2 3 4\n" + Lines("5 6 7 8"), kOutlineError},
    };
    // Each count exceeds what the megabyte holds, so the failure comes mid-section: 1 MiB of "1 1"
    // lines is 262144 points against 2000000, and 1 MiB of "5 6 7 8" lines is 131072 lines, 524288
    // radii against 2000000. Inside a curve or outline the failure becomes an EvekException naming
    // the specimen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FailingText buf(c.text);
        std::istream in(&buf);
        const ReadOutcome r = Read(in);
        EXPECT_TRUE(r.raised);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.data, nullptr);
    }

    // elsewhere the input-output error itself reaches the caller
    FailingText buf("LM=2000000\n" + Lines("1 2"));
    std::istream in(&buf);
    std::unique_ptr<TdataList> data = std::make_unique<TdataList>();
    TSpecimen* first = nullptr;
    TReadMeans means;
    TTextFile f(in);
    // Among landmark coordinates, 262144 lines short of 2000000, the failure arrives as TReadError
    // and the data set is still released.
    EXPECT_THROW(ReadVekFile(f, first, data, false, means, TReadContext {}), TReadError);
    EXPECT_EQ(data, nullptr);
}

// ---------------------------------------------------------------------------
// Input that is not a landmark file ends with a message, never a crash or a
// runaway allocation.

TEST(ReaderBadInput, BinaryBytes)
{
    // The explicit length of 16 is needed because the literal holds NUL bytes, where a constructor
    // from a plain char pointer would stop.
    std::string bytes = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    std::uint32_t x = 12345;
    for (int i = 0; i < 8192; ++i) {
        // A linear congruential step from a fixed seed, so the 8192 bytes after the head are the
        // same in every run.
        x = x * 1664525u + 1013904223u;
        bytes.push_back(static_cast<char>(x >> 24));
    }
    ReadOutcome r = Read(bytes);
    // The first line has no "=", so the error box warns before the format message is raised.
    EXPECT_EQ(r.message, "Invalid format: a vek file must begin with LM= or LM3=");
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.boxes, std::vector<std::string> {kNoEquals});

    r = Read("LM=3\n" + bytes);
    // After a valid LM=3 the first coordinate line is the head of the bytes, and the message
    // quotes its start.
    EXPECT_EQ(r.message, "Error in reading coordinates: \x89PNG");
    EXPECT_EQ(r.data, nullptr);
}

TEST(ReaderBadInput, OneLineOfHundredsOfMegabytes)
{
    // 300 << 20 is 314572800 bytes, 75 times the 4194304-character cap, while GeneratedText holds
    // only its head and one 64 KiB chunk.
    constexpr std::size_t k300MB = 300u << 20;
    const struct {
        const char* what;
        std::string head;
        std::string message;
    } cases[] = {
        {"the first line", "LM=3 ", "Error in file,\nline 1 is longer than 4194304 characters"},
        {"a coordinate line", "LM=3\n", "Error in file,\nline 2 is longer than 4194304 characters"},
        {"an identifier", S + "ID=", "Error in file,\nline 5 is longer than 4194304 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GeneratedText buf(c.head, k300MB, "123.4567 ");
        std::istream in(&buf);
        const ReadOutcome r = Read(in);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.data, nullptr);
        // the reader gave up near the cap instead of taking in the whole line
        EXPECT_LT(buf.produced(), 16u << 20);
    }

    // a line just at the cap is still a line
    const ReadOutcome r = Read(S + "ID=" + std::string(TTextFile::kMaxLine - 3, 'a') + "\n");
    ASSERT_TRUE(r.ok) << r.message.substr(0, 80);
    EXPECT_EQ((*r.data)[0].ID().size(), TTextFile::kMaxLine - 3 + 1);
}

// ---------------------------------------------------------------------------
// ReadDataFile reads target files by their extension, with the checks on.

class ReaderDataFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process ID and test name give each test its own directory, so parallel runs and
        // tests share no files.
        FDir = std::filesystem::temp_directory_path()
            / ("vekora_reader_test_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    std::filesystem::path Write(const std::string& name, const std::string& text)
    {
        const std::filesystem::path p = FDir / name;
        // Binary mode writes the text's bytes unchanged, with no newline translation.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Calls ReadDataFile; nLM and nSpec start at 77 and 88 to show what it changes.
    std::string Call(const std::filesystem::path& p)
    {
        data = std::make_unique<TdataList>(); // a previous data set, replaced
        nLM = 77;
        nSpec = 88;
        TReadMeans means;
        try {
            ReadDataFile(p, data, nLM, nSpec, means, TReadContext {});
        } catch (const EvekException& e) {
            return e.what();
        }
        // An empty result means ReadDataFile returned without raising.
        return {};
    }

    std::filesystem::path FDir;
    std::unique_ptr<TdataList> data;
    int nLM = 0, nSpec = 0;
};

TEST_F(ReaderDataFile, ExtensionDecides)
{
    // The extension is shown upper-cased, a missing one as nothing, and ".Qmx2" is refused; the
    // lower-case ".vek" reads.
    EXPECT_EQ(Call(Write("data.txt", S)), "Invalid file extension for data file: .TXT");
    EXPECT_EQ(Call(Write("data", S)), "Invalid file extension for data file: ");
    EXPECT_EQ(Call(Write("data.Qmx2", S)), "Invalid file extension for data file: .QMX2");

    EXPECT_EQ(Call(Write("targets.vek", S + S)), "");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Count(), 2);
    // On success both counts are replaced: three landmarks and two specimens.
    EXPECT_EQ(nLM, 3);
    EXPECT_EQ(nSpec, 2);
}

TEST_F(ReaderDataFile, EmptyFileGivesAnEmptyDataSet)
{
    EXPECT_EQ(Call(Write("empty.VEK", "")), "");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Count(), 0);
    // An empty file sets both counts to 0 rather than leaving 77 and 88.
    EXPECT_EQ(nLM, 0);
    EXPECT_EQ(nSpec, 0);
}

TEST_F(ReaderDataFile, ChecksCountsAndStopsCleanly)
{
    // ReadDataFile reads with the count check on, so mixed counts raise and release the data set.
    EXPECT_EQ(Call(Write("mixed.VEK", Record(3) + Record(4))),
        "Error in specimen 2, number of landmarks (4)\nnot the same as for previous specimen (3)");
    EXPECT_EQ(data, nullptr);

    EXPECT_EQ(Call(Write("two.VEK", "LM=2\n1 1\n2 2\n")), "Error in specimen 1 (ID=),\ntoo few landmarks (2)");

    // reading stopped on a missing count: no data set, counts untouched
    EXPECT_EQ(Call(Write("stopped.VEK", S + "LM=\n")), "");
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(nLM, 77);
    EXPECT_EQ(nSpec, 88);

    // A file that does not exist raises; its message is not compared.
    EXPECT_NE(Call(FDir / "missing.VEK"), "");
}
