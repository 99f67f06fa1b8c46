// The files of the shape variation: the groups file and its errors, the
// variance and scores tables, the shapes at the ends of the components, and
// group names in file names.

#include "common/errortext.h"
#include "fileiotestutil.h"

#include "fileio/pcafiles.h"
#include "fileio/textfile.h"
#include "fileio/vekreader.h"
#include "model/numfmt.h"
#include "model/specimen.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vek;
using vektest::ErrorText;

namespace {

// Five specimens; the fourth has no ID, the second and fifth share one.
TdataList Study()
{
    TdataList data;
    const char* ids[] = {"fish-a ", "twin", "fish c", "", "twin "}; // a blank as the vek reader leaves it
    for (int i = 0; i < 5; ++i) {
        // Only the second landmark differs between specimens, at (1, i) for specimen index i, so
        // the five shapes are distinct while the IDs carry the cases the groups file must handle.
        auto s = TSpecimen::fromPoints({{0, 0}, {1, double(i)}, {2, 1}});
        // The groups-file tests show "fish-a" matching "fish-a " and "twin" matching both
        // specimens 2 and 5, so trailing blanks on an ID do not stop a match.
        s->setID(ids[i]);
        data.Add(std::move(s));
    }
    return data;
}

TSpecimenGroups Read(const std::string& text)
{
    std::istringstream in(text);
    const TdataList data = Study();
    return ReadGroupsCsv(in, data);
}

// The group of each specimen by name, joined by "|".
std::string GroupsOf(const TSpecimenGroups& g)
{
    std::string s;
    // NameOf is given the specimen index here and yields its group's name, "(none)" for a specimen
    // the file leaves out; five specimens give five names and four bars.
    for (size_t i = 0; i < g.GroupOf.size(); ++i)
        s += (i ? "|" : "") + g.NameOf(int(i));
    return s;
}

} // namespace

TEST(GroupsFile, ReadsIDsNumbersAndTheSpreadsheetsForms)
{
    struct Case {
        const char* name;
        const char* text;
        const char* groups; // per specimen
        const char* names; // in order
    };
    // A row's first field is tried as an ID, else as a 1-based specimen number, so "4" picks the
    // specimen with no ID and "2" the first twin. Names follow first appearance, with "(none)"
    // added last when some specimen is ungrouped; a file that names "(none)" itself puts it first
    // and the ungrouped specimens join it. Fields are trimmed, a quoted comma stays in the name,
    // extra columns are ignored and the all-empty row ",," is skipped; with semicolons the comma
    // in 1,5 belongs to the name and a doubled quote reads as one.
    const Case cases[] = {
        {"IDs and numbers", "specimen,group\nfish-a,north\n4,south\n\"fish c\",north\n2,south\n5,east\n",
            "north|south|north|south|east", "north|south|east"},
        {"the rest ungrouped", "ID,Group\n3,big\n", "(none)|(none)|big|(none)|(none)", "big|(none)"},
        {"CR LF, blank rows, blanks, more columns", "id,group,notes\r\n\r\n  fish-a , \"a, b\" ,x\r\n,,\r\n",
            "a, b|(none)|(none)|(none)|(none)", "a, b|(none)"},
        {"semicolons and a byte order mark", "\xEF\xBB\xBFid;group\nfish-a;1,5\n4;\"x\"\"y\"\n",
            "1,5|(none)|(none)|x\"y|(none)", "1,5|x\"y|(none)"},
        {"(none) named in the file", "id,group\n1,(none)\n2,g\n", "(none)|g|(none)|(none)|(none)", "(none)|g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSpecimenGroups g = Read(c.text);
        EXPECT_EQ(GroupsOf(g), c.groups);
        std::string names;
        for (const auto& n : g.Names)
            names += (names.empty() ? "" : "|") + n;
        EXPECT_EQ(names, c.names);
    }
    // Groups are numbered in order of first appearance: "b", from the row for specimen 5, is 0,
    // "a" is 1 and "(none)" is 2; Members gives 0-based specimen indices, so specimens 3 and 5 are
    // {2, 4}.
    const TSpecimenGroups g = Read("id,group\n5,b\n1,a\n3,b\n");
    EXPECT_EQ(g.Members(0), (std::vector<int> {2, 4}));
    EXPECT_EQ(g.Members(1), (std::vector<int> {0}));
    EXPECT_EQ(g.Members(2), (std::vector<int> {1, 3}));
}

TEST(GroupsFile, RefusesABadRowNamingItsLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"id,group\nfish-a,x\n\nnobody,y\n",
            "Error in groups file, line 4:\nno specimen has the ID or number \"nobody\"."},
        {"id,group\n6,x\n", "Error in groups file, line 2:\nno specimen has the ID or number \"6\"."},
        {"id,group\nfish-a,x\n1,y\n",
            "Error in groups file, line 3:\nspecimen 1 (ID=fish-a) is named again; line 2 names it already."},
        {"id,group\n4,x\n4,x\n", "Error in groups file, line 3:\nspecimen 4 is named again; line 2 names it already."},
        {"id,group\nfish-a\n", "Error in groups file, line 2:\nthe row gives no group for \"fish-a\"."},
        {"id,group\nfish-a,  \n", "Error in groups file, line 2:\nthe row gives no group for \"fish-a\"."},
        {"id,group\n,x\n", "Error in groups file, line 2:\nthe row names no specimen."},
        {"id,group\ntwin,x\n",
            "Error in groups file, line 2:\n2 specimens have the ID \"twin\": name them by their numbers."},
        {"id,group\n\"fish-a,x\n", "Error in groups file, line 2:\na quoted field is not closed."},
        {"id,group\n\"fish-a\"b,x\n",
            "Error in groups file, line 2:\ntext follows a quoted field before the separator."},
        {"", "The groups file is empty: it needs a header row and a row per specimen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ErrorText([&] { Read(c.text); }), c.message);
    }
    // The missing-file message ends with the operating system's text for the failed open.
    vektest::TTempDir dir;
    const TdataList data = Study();
    EXPECT_EQ(ErrorText([&] { ReadGroupsFile(dir / "missing.csv", data); }),
        "Cannot open file " + (dir / "missing.csv").string() + ": No such file or directory");
}

// Periods and commas whatever the program's decimal character, 10
// significant digits, no "-0", quoted fields.
TEST(PcaTables, WriteTheColumnsOfTheCommandLineDesign)
{
    std::ostringstream variance;
    // The three vectors give eigenvalues, percents and cumulative percents, one row per component
    // numbered from 1. Ten significant digits turn 0.0123456789012 into 0.0123456789 and
    // 98.7654321098765 into 98.76543211, a small value keeps an exponent as 1.5e-07, and 100 has
    // no trailing zeros.
    WritePcaVarianceCsv(
        variance, {0.0123456789012, 1.5e-7}, {98.7654321098765, 1.2345678901235}, {98.7654321098765, 100});
    EXPECT_EQ(variance.str(),
        "Component,Eigenvalue,Percent,Cumulative\r\n"
        "1,0.0123456789,98.76543211,98.76543211\r\n"
        "2,1.5e-07,1.23456789,100\r\n");

    const TdataList data = Study();
    // Ten scores for five specimens of two components, two per specimen in order: specimen 2 gets
    // -0.0, written as 0, and 1/3, written as 0.3333333333, while -1e-12 for specimen 5 is kept
    // rather than zeroed. IDs lose their trailing blanks and, with no groups, the Group column
    // stays empty.
    const std::vector<double> scores {0.1, -0.2, -0.0, 1.0 / 3, 2, 3, 4, 5, -1e-12, 6};
    std::ostringstream plain;
    WritePcaScoresCsv(plain, data, nullptr, scores, 2);
    EXPECT_EQ(plain.str(),
        "Number,ID,Group,PC1,PC2\r\n"
        "1,fish-a,,0.1,-0.2\r\n"
        "2,twin,,0,0.3333333333\r\n"
        "3,fish c,,2,3\r\n"
        "4,,,4,5\r\n"
        "5,twin,,-1e-12,6\r\n");

    // The group name a, "b" holds a comma and quotes, so the writer quotes the field and doubles
    // its quotes; specimen 2, absent from this file, is written as "(none)".
    std::istringstream in("id,group\n1,\"a, \"\"b\"\"\"\n");
    const TSpecimenGroups groups = ReadGroupsCsv(in, data);
    std::ostringstream grouped;
    WritePcaScoresCsv(grouped, data, &groups, scores, 2);
    EXPECT_EQ(grouped.str().substr(0, grouped.str().find("\r\n3,")),
        "Number,ID,Group,PC1,PC2\r\n"
        "1,fish-a,\"a, \"\"b\"\"\",0.1,-0.2\r\n"
        "2,twin,(none),0,0.3333333333");

    // Three components for five specimens need 15 scores, so the ten given are refused with a
    // message naming all three counts.
    EXPECT_EQ(ErrorText([&] { WritePcaScoresCsv(plain, data, nullptr, scores, 3); }),
        "There are 10 scores for 5 specimens of 3 components.");
}

// The shapes file reads back with its IDs, in the program's vek form; the
// save goes through the atomic write.
TEST(PcaTables, ShapesFileReadsBack)
{
    const auto m1 = TSpecimen::fromPoints({{10.25, 20}, {30, 40.5}, {50, 60}});
    const auto p1 = TSpecimen::fromPoints({{11, 21}, {31, 41}, {51.125, 61}});
    const auto m2 = TSpecimen::fromPoints({{-1, 2}, {3, 4}, {5, 6}});
    const auto p2 = TSpecimen::fromPoints({{1, -2}, {3, 4}, {5, 6}});
    vektest::TTempDir dir;
    // One minus and one plus shape per component; the file lists them PC1-minus, PC1-plus,
    // PC2-minus, PC2-plus, interleaving the two lists. Coordinates such as 10.25 and 51.125 are
    // exact in binary, so they read back equal.
    SavePcaShapes(dir / "pca-shapes.vek", {m1.get(), m2.get()}, {p1.get(), p2.get()}, '.');

    std::istringstream in(vektest::ReadText(dir / "pca-shapes.vek"));
    TTextFile f(in);
    auto data = std::make_unique<TdataList>();
    TSpecimen* first = nullptr;
    TReadMeans means;
    ASSERT_TRUE(ReadVekFile(f, first, data, true, means, {}));
    ASSERT_EQ(data->Count(), 4);
    const char* ids[] = {"PC1-minus", "PC1-plus", "PC2-minus", "PC2-plus"};
    const TSpecimen* shapes[] = {m1.get(), p1.get(), m2.get(), p2.get()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((*data)[i].ID(), std::string(ids[i]) + " "); // the reader keeps a blank after an ID
        for (unsigned j = 1; j <= 3; ++j)
            EXPECT_EQ((*data)[i].GetXY(j), shapes[i]->GetXY(j)) << ids[i] << " landmark " << j;
    }
    // Only the final file is left in the directory, so the atomic write leaves no temporary file
    // behind.
    EXPECT_EQ(vektest::Names(dir.path()), std::vector<std::string> {"pca-shapes.vek"});
}

TEST(PcaTables, GroupNamesInFileNames)
{
    EXPECT_EQ(GroupFileName("Males_2-b"), "Males_2-b");
    // Letters, digits, '_' and '-' are kept and each other character becomes '_', so "(none)"
    // gives "_none_" and "a b/c.d" gives "a_b_c_d".
    EXPECT_EQ(GroupFileName("(none)"), "_none_");
    EXPECT_EQ(GroupFileName("a b/c.d"), "a_b_c_d");
    EXPECT_EQ(GroupFileName("S\xC3\xBC"
                            "d \xE2\x82\xAC"),
        "S_d__"); // "Süd €"
    // Names that clean to the same text get suffixes in list order: "a b", "a_b" and "a?b" all
    // become a_b, then a_b_2 and a_b_3, while "c" is untouched.
    EXPECT_EQ(GroupFileNames({"a b", "a_b", "a?b", "c"}), (std::vector<std::string> {"a_b", "a_b_2", "a_b_3", "c"}));
}
