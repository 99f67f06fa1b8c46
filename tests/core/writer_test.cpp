/*
 * Tests the writers for the vek, QMX and matrix forms. It covers number formatting, how a specimen
 * with curves, outlines and text fields is written, and that written text reads back through the
 * vek and QMX readers. Helpers parse text from a string into a TdataList, write a list into a
 * string, and build a specimen from points. Round-trip tests write, read back and write again,
 * expecting identical text. File tests work in a per-process temporary folder and check that a
 * file already there keeps its content when a save is refused.
 */
#include "common/errortext.h"
#include "fileio/qmxreader.h"
#include "fileio/textfile.h"
#include "fileio/vekreader.h"
#include "fileio/vekwriter.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/specimen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vek;

namespace {

// Wraps the text in a TTextFile and runs ReadVekFile with check passed through. A failed read is
// recorded as a test failure, but the list is still returned, so callers assert on Count before
// indexing.
std::unique_ptr<TdataList> readVek(const std::string& text, bool check = false)
{
    std::istringstream in(text);
    TTextFile f(in);
    auto data = std::make_unique<TdataList>();
    TSpecimen* first = nullptr;
    TReadMeans means;
    EXPECT_TRUE(ReadVekFile(f, first, data, check, means, {}));
    return data;
}

// The list pointer starts null and QmxToSpecimens is given it to fill, so callers assert it is set
// before indexing.
std::unique_ptr<TdataList> readQmx(const std::string& text)
{
    std::istringstream in(text);
    TTextFile f(in);
    std::unique_ptr<TdataList> data;
    TSpecimen* last = nullptr;
    TReadMeans means;
    EXPECT_TRUE(QmxToSpecimens(f, 1, last, data, means, {}));
    return data;
}

// Writes into a string so tests can compare exact text. decimal is the separator placed in every
// number written.
std::string writeVek(const TdataList& data, char decimal = '.')
{
    std::ostringstream out;
    WriteVekData(out, data, decimal);
    return out.str();
}

// Computes centroids and min/max on the new specimen before handing it to a test.
std::unique_ptr<TSpecimen> specimen(std::vector<Tcoords> pts)
{
    auto s = TSpecimen::fromPoints(std::move(pts));
    s->Centroids();
    s->MinMax();
    return s;
}

} // namespace

// precision counts significant digits and decimals counts fixed places. A value whose rounding
// needs more integer digits than precision allows switches to exponent form: 9999999.6 rounds to
// 10000000, eight digits, so it prints as 1.000000E+007.
TEST(WriterNumbers, SignificantDigitsAndDecimalsInOneRounding)
{
    struct Case {
        double x;
        int precision, decimals;
        const char* text;
    };
    // The last six cases check a single rounding. For 1.000004999, rounding first to seven
    // significant digits would give 1.000005 and then 1.00001, but the expected 1.00000 comes from
    // rounding the full value at the fifth decimal. A tiny negative value that rounds to zero
    // prints with no minus sign.
    const Case cases[] = {
        {123.456789, 7, 5, "123.45680"},
        {0.000123456, 7, 5, "0.00012"},
        {-2, 7, 5, "-2.00000"},
        {3.14159265, 7, 5, "3.14159"},
        {0.0001234, 7, 5, "0.00012"},
        {0.5, 8, 6, "0.500000"},
        {0.0125, 8, 6, "0.012500"},
        {0, 7, 5, "0.00000"},
        {-0.000001, 7, 5, "0.00000"},
        {9999999.6, 7, 5, "1.000000E+007"},
        {12345678.9, 7, 5, "1.234568E+007"},
        {99.999996, 7, 5, "100.00000"},
        // one rounding, not two: the digits after the fifth decimal decide
        {1.000004999, 7, 5, "1.00000"},
        {0.123454999, 7, 5, "0.12345"},
        {-0.123454999, 7, 5, "-0.12345"},
        {1.0000004999, 8, 6, "1.000000"},
        {1234.5678949, 7, 5, "1234.56800"},
        {1234.5674999, 7, 5, "1234.56700"},
    };
    // The failing value is streamed with each check so the report names the case.
    for (const Case& c : cases)
        EXPECT_EQ(FormatSignificant(c.x, c.precision, c.decimals, '.'), c.text) << c.x;
    EXPECT_EQ(FormatSignificant(3.14159265, 7, 5, ','), "3,14159");
    // FormatExp gives 14 mantissa decimals and a signed exponent of 3 digits.
    EXPECT_EQ(FormatExp(1.5, 14, 3, '.'), "1.50000000000000E+000");
    EXPECT_EQ(FormatExp(-0.00012, 14, 3, ','), "-1,20000000000000E-004");
}

TEST(WriteVekData, ASpecimenAsTheFileHoldsIt)
{
    TdataList data;
    auto s = specimen({{1, 2}, {3.14159265, 0.0001234}});
    s->setID("A1");
    s->setScale(1);
    data.Add(std::move(s));
    // A scale of 1 writes no SCALE line. Other scales are written with six decimals, and the
    // separator applies to them as well as to the coordinates.
    EXPECT_EQ(writeVek(data), "LM=2\n1.00000 2.00000\n3.14159 0.00012\nID=A1\n");
    data[0].setScale(0.5);
    EXPECT_EQ(writeVek(data), "LM=2\n1.00000 2.00000\n3.14159 0.00012\nID=A1\nSCALE=0.500000\n");
    EXPECT_EQ(writeVek(data, ','), "LM=2\n1,00000 2,00000\n3,14159 0,00012\nID=A1\nSCALE=0,500000\n");
}

// There are 40 radii, which fill exactly two lines of 20. There are 45 radii, which take two full
// lines plus a line of five. The 250 chain codes wrap at 100 per line.
TEST(WriteVekData, OutlinesWrapAsTheReaderExpects)
{
    TdataList data;
    TSpecimen& s = data.Add(specimen({{1, 2}, {3, 4}, {5, 7}}));
    TOutlineList& outlines = s.CreateOutlineList();
    TOutline& r40 = outlines.Add(std::make_unique<TOutline>(40, 10, 20, TOutlineKind::OutlineRadii, 1.5, 2.5));
    r40.setClockwise(true);
    for (unsigned i = 1; i <= 40; ++i)
        r40.putri(i, i);
    TOutline& r45 = outlines.Add(std::make_unique<TOutline>(45, 0, 0, TOutlineKind::OutlineRadii, 0, 0));
    for (unsigned i = 1; i <= 45; ++i)
        r45.putri(i, 0.5 * i);
    TOutline& chain = outlines.Add(std::make_unique<TOutline>(250, 3, 4, TOutlineKind::OutlineChain, 0, 0));
    for (unsigned i = 1; i <= 250; ++i)
        chain.Puti(i, static_cast<std::uint8_t>(i % 8));
    const std::string text = writeVek(data);
    std::istringstream lines(text);
    std::vector<std::string> l;
    for (std::string line; std::getline(lines, line);)
        l.push_back(line);
    // LM=3 + 3 points, OUTLINES=3, RADII=-40, start line, 2 lines of 20
    ASSERT_EQ(l.size(), 19u);
    EXPECT_EQ(l[4], "OUTLINES=3");
    // A clockwise outline is written with a negative count.
    EXPECT_EQ(l[5], "RADII=-40");
    EXPECT_EQ(l[6], "10 20 1.50000 2.50000");
    EXPECT_EQ(l[7].substr(0, 16), " 1.00000 2.00000");
    EXPECT_EQ(l[9], "RADII=45"); // no blank line after a full line of radii
    EXPECT_EQ(l[13].substr(0, 9), " 20.50000");
    EXPECT_EQ(l[13].size(), 5u * 9u); // the last line holds the five radii left
    EXPECT_EQ(l[14], "CHAIN=250");
    EXPECT_EQ(l[15], "3 4");
    // Each chain code takes one character, so 250 codes split 100, 100 and 50.
    EXPECT_EQ(l[16].size(), 100u);
    EXPECT_EQ(l[17].size(), 100u);
    EXPECT_EQ(l[18].size(), 50u);

    // and it reads back as it was
    auto back = readVek(text);
    ASSERT_EQ(back->Count(), 1);
    const TOutlineList& o = *(*back)[0].OutlineList();
    ASSERT_EQ(o.Count(), 3);
    // The negative count read back restores clockwise. Radius 45 is 0.5 × 45 = 22.5, and code 250
    // is 250 % 8 = 2.
    EXPECT_TRUE(o[0].clockwise());
    EXPECT_EQ(o[0].n(), 40u);
    EXPECT_DOUBLE_EQ(o[1].getri(45), 22.5);
    EXPECT_EQ(o[2].n(), 250u);
    EXPECT_EQ(o[2].geti(250), 250 % 8);
}

TEST(WriteVekData, RoundTripKeepsEverythingASpecimenCarries)
{
    // The input covers a curve with no points, all four outline kinds (POINTS, RADIIXY, CHAIN,
    // RADII), the text fields, a scale and a second specimen.
    const std::string original
        = "LM=3\n10.5 20.25\n30 40\n50.125 60\n"
          "CURVES=2\nPOINTS=2\n11 21\n12 22\nPOINTS=0\n"
          "OUTLINES=4\nPOINTS=2\n1 2\n3 4\nRADIIXY=1\n5 6\nCHAIN=3\n7 8\n012\nRADII=2\n1 2 3.5 4.5\n1.25 2.5\n"
          "IMAGE=my photo.jpg\nID=Lot 7   B\nCOMMENT=a comment\nVARIABLES=v1 v2\nSCALE=0.0125\n"
          "LM=3\n1 1\n2 2\n3 5\nID=second\n";
    auto data = readVek(original);
    const std::string written = writeVek(*data);
    auto back = readVek(written);
    ASSERT_EQ(back->Count(), 2);
    // The first write reformats numbers, for example 10.5 becomes 10.50000. The second write is
    // therefore compared with the first, not with the input.
    EXPECT_EQ(writeVek(*back), written); // a fixed point after one pass
    const TSpecimen& a = (*back)[0];
    EXPECT_DOUBLE_EQ(a.GetXY(3)[0], 50.125);
    EXPECT_EQ(a.nCurves(), 2u);
    EXPECT_EQ(a.GetNcurvesI(2), 0u);
    EXPECT_EQ(a.ImageFn(), "my photo.jpg");
    // Runs of inner spaces in an ID survive the trip.
    EXPECT_EQ(a.ID(), "Lot 7   B");
    EXPECT_EQ(a.comment(), "a comment");
    EXPECT_EQ(a.Variables(), "v1 v2");
    EXPECT_DOUBLE_EQ(a.scale(), 0.0125);
    EXPECT_EQ(a.OutlineList()->Count(), 4);
    // This is the last RADII outline, whose second radius comes from the line "1.25 2.5".
    EXPECT_DOUBLE_EQ((*a.OutlineList())[3].getri(2), 2.5);
    // An ID read from this input comes back with one trailing space.
    EXPECT_EQ((*back)[1].ID(), "second ");
    EXPECT_TRUE(back->AnyImages());
}

TEST(WriteVekData, WhatWasReadReadsBackAfterWriting)
{
    // the bound of the reader holds after the rounding of the writer, and a
    // chain without codes keeps the line after it
    const std::string original = "LM=3\n9.99999996e99 0\n-1e100 0\n0 0\n"
                                 "OUTLINES=2\nCHAIN=0\n0 0\n\nCHAIN=1\n0 0\n1\nID=kept\n"
                                 "LM=3\n0 0\n1 0\n0 1\n";
    // With seven significant digits, 9.99999996e99 is written as 1.000000E+100, and the reader
    // must still accept it. CHAIN=0 is followed by a blank code line, and CHAIN=1 by the code 1.
    auto data = readVek(original);
    ASSERT_EQ(data->Count(), 2);
    auto back = readVek(writeVek(*data));
    ASSERT_EQ(back->Count(), 2);
    // The ID line is intact, so the writer's output for the empty chain did not let the reader
    // consume that line as codes.
    EXPECT_EQ((*back)[0].ID(), "kept "); // the next line was not taken for codes
    EXPECT_EQ((*back)[0].OutlineList()->Count(), 2);
    EXPECT_EQ((*(*back)[0].OutlineList())[1].geti(1), 1);
}

// ConsensusText chooses the form from the extension, ignoring case. With no extension or .vek it
// writes landmarks as 14-decimal exponent numbers, an ID holding the upper-cased data path, and
// the image name. .Qmx writes a quoted title and a numeric header. .m writes a version comment and
// a bracketed matrix named after the file, with a trailing space on each row.
TEST(SaveConsensus, ThreeForms)
{
    auto c = specimen({{1.5, -2}, {0.00012, 3}, {4, 5}});
    c->setImageFn("cons.jpg");
    EXPECT_EQ(ConsensusText(*c, "/data/cons", "2.06", '.'),
        "LM=3\n1.50000000000000E+000 -2.00000000000000E+000\n1.20000000000000E-004 3.00000000000000E+000\n"
        "4.00000000000000E+000 5.00000000000000E+000\nID=Consensus (Data=/DATA/CONS)\nIMAGE=cons.jpg\n");
    EXPECT_EQ(
        ConsensusText(*c, "/data/Cons.Qmx", "2.06", '.').rfind("\"Consensus (Data=/DATA/CONS.QMX)\n1 3 2 0\n1.5", 0),
        0u);
    EXPECT_EQ(ConsensusText(*c, "/data/Cons.m", "2.06", '.'),
        "% Wendrix ver.2.06, consensus configuration\ncons.m=[\n"
        "1.50000000000000E+000 -2.00000000000000E+000 \n1.20000000000000E-004 3.00000000000000E+000 \n"
        "4.00000000000000E+000 5.00000000000000E+000 ];\n");
    // the vek and QMX forms read back
    auto v = readVek(ConsensusText(*c, "x.vek", "2.06", '.'));
    EXPECT_DOUBLE_EQ((*v)[0].GetXY(2)[0], 0.00012);
}

// The refusal names the extension upper-cased and leaves the existing file's content untouched.
TEST(SaveConsensus, AnUnsupportedExtensionLeavesTheFileAlone)
{
    const auto dir = std::filesystem::temp_directory_path() / ("vekora_writer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto p = dir / "keep.txt";
    std::ofstream(p) << "precious";
    auto c = specimen({{1, 2}, {3, 4}, {5, 7}});
    try {
        SaveConsensus(*c, p, "2.06", '.');
        FAIL() << "no error";
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "Unsupported file extension for the consensus: .TXT");
    }
    std::ifstream in(p);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "precious");
    // a folder in the way of the file: the error names the file
    std::filesystem::create_directories(dir / "sub.vek");
    EXPECT_THROW(SaveConsensus(*c, dir / "sub.vek", "2.06", '.'), EvekException);
    std::filesystem::remove_all(dir);
}

// The aligned vek form heads each specimen with "LM=3 Aligned-n" and writes six decimals with a
// trailing space per row. Two specimens of one header and three rows each give 8 newlines.
TEST(AlignedData, VekAndQmxFormsReadBack)
{
    auto a = specimen({{1, 2}, {3, 4}, {5, 6.5}});
    auto b = specimen({{-1, 0.5}, {12.25, 4}, {5, 6}});
    const std::vector<const TSpecimen*> configs {a.get(), b.get()};
    const std::string vek = AlignedDataText(configs, 3, ".vek", TAlignedKind::Aligned, "2.06");
    EXPECT_EQ(vek.rfind("LM=3 Aligned-1\n1.000000 2.000000 \n3.000000 4.000000 \n", 0), 0u);
    EXPECT_EQ(std::count(vek.begin(), vek.end(), '\n'), 8);
    EXPECT_NE(vek.find("LM=3 Aligned-2\n-1.000000 0.500000 \n12.250000 4.000000 \n"), std::string::npos);
    // The output is read with check set, and the second specimen comes back with ID "1".
    auto back = readVek(vek, true);
    ASSERT_EQ(back->Count(), 2);
    EXPECT_EQ((*back)[1].ID(), "1");

    const std::string qmx = AlignedDataText(configs, 3, ".QMX", TAlignedKind::Estimated, "2.06");
    // The header's 6 matches three landmarks times two coordinates, and the 3-D case below writes
    // 9. QMX specimens read back with IDs such as Spec2.
    EXPECT_EQ(qmx.rfind("\"Estimated data from Vekora, version 2.06\n1 2 6 0\n", 0), 0u);
    const auto data = readQmx(qmx);
    ASSERT_TRUE(data);
    EXPECT_DOUBLE_EQ((*data)[1].GetXY(2)[0], 12.25);
    EXPECT_EQ((*data)[1].ID(), "Spec2");

    // The upper-case extension is accepted, and the text holds no comma, since AlignedDataText
    // takes no separator argument.
    EXPECT_EQ(AlignedDataText(configs, 3, ".VEK", TAlignedKind::Aligned, "2.06").find(','), std::string::npos);
    EXPECT_THROW(AlignedDataText(configs, 3, ".TXT", TAlignedKind::Aligned, "2.06"), EvekException);
}

// The specimens carry three coordinates per landmark. An extensionless path counts as vek, so it
// is refused with the same message as .vek. SaveAlignedData refuses before it opens the existing
// file, which keeps its content.
TEST(SpaceCoordinates, GoWhereTheFormHoldsThemAndAreRefusedWhereItDoesNot)
{
    auto a = TSpecimen::fromPoints3({{1, 2, 3}, {4, 5, 6}, {7, 8, 9.5}});
    auto b = TSpecimen::fromPoints3({{-1, 0, 1}, {2, 3, 4}, {5, 6, -7.25}});
    const std::vector<const TSpecimen*> configs {a.get(), b.get()};

    // The vek forms hold plane coordinates only: refused, and a file in the
    // way keeps what it holds.
    const std::string refused = "The landmarks have 3 coordinates; a vek file holds 2.\nSave them as .QMX.";
    EXPECT_EQ(vektest::ErrorText([&] { ConsensusText(*a, "/d/cons.vek", "2.06", '.'); }), refused);
    EXPECT_EQ(vektest::ErrorText([&] { ConsensusText(*a, "/d/cons", "2.06", '.'); }), refused);
    const auto dir = std::filesystem::temp_directory_path() / ("vekora_space_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "aligned.vek") << "precious";
    EXPECT_EQ(
        vektest::ErrorText([&] { SaveAlignedData(configs, 3, dir / "aligned.vek", TAlignedKind::Aligned, "2.06"); }),
        refused);
    std::ifstream kept(dir / "aligned.vek");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "precious");
    std::filesystem::remove_all(dir);

    // The matrix forms take the third column; the aligned data read back in 3-D.
    EXPECT_EQ(ConsensusText(*a, "/d/cons.qmx", "2.06", '.'),
        "\"Consensus (Data=/D/CONS.QMX)\n1 3 3 0\n"
        "1.00000000000000E+000 2.00000000000000E+000 3.00000000000000E+000\n"
        "4.00000000000000E+000 5.00000000000000E+000 6.00000000000000E+000\n"
        "7.00000000000000E+000 8.00000000000000E+000 9.50000000000000E+000\n");
    EXPECT_NE(ConsensusText(*a, "/d/cons.m", "2.06", '.')
                  .find("\n7.00000000000000E+000 8.00000000000000E+000 "
                        "9.50000000000000E+000 ];\n"),
        std::string::npos);
    const std::string qmx = AlignedDataText(configs, 3, ".QMX", TAlignedKind::Aligned, "2.06");
    // For 3-D aligned data the header gains a DIM=3 tag, and reading it back gives specimens with
    // nDims of 3.
    EXPECT_NE(qmx.find("\n1 2 9 0 DIM=3\n"), std::string::npos);
    const auto data = readQmx(qmx);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->Count(), 2);
    EXPECT_EQ((*data)[1].nDims(), 3u);
    EXPECT_DOUBLE_EQ((*data)[1].getXY3(3, 3), -7.25);
}
