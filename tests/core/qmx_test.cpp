/*
 * Tests the QMX matrix reader: a header line giving matrix type 1, row and column counts and a
 * missing-value flag, optionally a code and DIM=, then one row of coordinates per specimen.
 * Letters after the row or column count place the labels before the matrix, at the start of each
 * row or after each row. readQmx runs QmxToSpecimens on an in-memory text with the decimal
 * character set in the read context, and errorOf returns the EvekException message, or "(no
 * error)" when the read succeeds so that a message comparison still fails.
 */
#include "fileio/qmxreader.h"
#include "fileio/textfile.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/specimen.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vek;

namespace {

struct QmxRead {
    std::unique_ptr<TdataList> data;
    TSpecimen* last = nullptr;
    TReadMeans means;
    bool ok = false;
};

QmxRead readQmx(const std::string& text, char decimal = '.')
{
    std::istringstream in(text);
    TTextFile f(in);
    QmxRead r;
    TReadContext ctx;
    ctx.decimal = decimal;
    r.ok = QmxToSpecimens(f, 1, r.last, r.data, r.means, ctx);
    return r;
}

std::string errorOf(const std::string& text)
{
    try {
        readQmx(text);
    } catch (const EvekException& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(QmxReader, RowLabelsAtTheStartOfEachRow)
{
    // A line starting with a quote is a comment, as the empty-file case shows; with "2B" each row
    // begins with its label, which becomes both ID and image name while AnyImages stays false.
    const auto r = readQmx("  \" aligned wings\n\n1 2B 6 0\nwing01.jpg 1.0 2.0 3.0 4.0 5.0 6.5\n"
                           "wing02.jpg 1.1 2.1 3.1 4.1 5.1 6.1\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.data->Count(), 2);
    const TSpecimen& a = (*r.data)[0];
    EXPECT_EQ(a.ID(), "wing01.jpg");
    EXPECT_EQ(a.ImageFn(), "wing01.jpg");
    EXPECT_EQ(a.nLM(), 3u);
    EXPECT_DOUBLE_EQ(a.GetXY(3)[1], 6.5);
    EXPECT_EQ(r.last, &(*r.data)[1]);
    EXPECT_FALSE(r.data->AnyImages());
    // Specimen 1 has x values 1, 3 and 5 with mean 3 and specimen 2 has 1.1, 3.1 and 5.1 with mean
    // 3.1, so means.x is the average of the per-specimen means.
    EXPECT_NEAR(r.means.x, (3.0 + 3.1) / 2, 1e-12);
}

TEST(QmxReader, LabelWaysAndLayouts)
{
    // no labels: Spec1, Spec2; a row spread over two lines; extra words ignored
    auto r = readQmx("1 2 6 0\n1 2 3\n4 5 6\n7 8 9 10 11 12 99 98\n");
    ASSERT_EQ(r.data->Count(), 2);
    EXPECT_EQ((*r.data)[0].ID(), "Spec1");
    EXPECT_EQ((*r.data)[0].ImageFn(), "");
    EXPECT_DOUBLE_EQ((*r.data)[1].GetXY(3)[1], 12);
    // labels before the matrix, column labels too; labels at the end
    r = readQmx("1 2L 6L 0\nA B\nx1 y1 x2\ny2 x3 y3\n1 2 3 4 5 6\n1 2 3 4 5 7\n");
    EXPECT_EQ((*r.data)[1].ID(), "B");
    r = readQmx("1 2e 6 0\n1 2 3 4 5 6 first\n1 2 3 4 5 7\nsecond\n");
    EXPECT_EQ((*r.data)[0].ID(), "first");
    EXPECT_EQ((*r.data)[1].ID(), "second");
    // space coordinates
    r = readQmx("1 2 9 0 DIM=3\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 10\n");
    EXPECT_EQ((*r.data)[0].nDims(), 3u);
    // The z values 3, 6, 9 average 6 and 3, 6, 10 average 19/3, and means.z averages the two.
    EXPECT_NEAR(r.means.z, (6.0 + 19.0 / 3) / 2, 1e-12);
    // comma decimals
    r = readQmx("1 1 6 0\n1,5 2 3 4 5 6\n", ',');
    EXPECT_DOUBLE_EQ((*r.data)[0].GetXY(1)[0], 1.5);
}

TEST(QmxReader, Messages)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // The header needs four fields; a flag of 1 demands a missing-value code, yet missing values
    // are refused even with one, as is "." in the data. Seven columns are no multiple of two, four
    // columns give two landmarks, and zero columns reject a row count of 2000000000 before any row
    // is read.
    const Case cases[] = {
        {"", "Empty file"},
        {"\" only a comment\n\n", "Empty file"},
        {"LM=12\n", "Wrong format, perhaps this is a vek file?"},
        {"1 2 6\n", "Bad format for QMX header line."},
        {"2 2 6 0\n", "Must be Quamix matrix type = 1"},
        {"1 2 6 1\n", "Missing value code must be provided."},
        {"1 2 6 1 9999\n1 2 3 4 5 6\n1 2 3 4 5 6\n", "No misssing values permitted"},
        {"1 1 6 0\n1 2 3 . 5 6\n", "No misssing values permitted"},
        {"1 2 7 0\n1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n", "Error: number of columns not a multple of dimensions"},
        {"1 1 4 0\n1 2 3 4\n", "Error: cannot use < 3 landmarks"},
        {"1 2000000000 0 0\n", "Error: cannot use < 3 landmarks"}, // rows of nothing are not stored
        {"1 2L 6 0\nA\n", "End of file reading row labels."},
        {"1 1 6L 0\nx y\n", "End of file reading column labels."},
        {"1 2 6 0\n1 2 3 4 5 6\n1 2 3\n", "End of file reading row 2."},
        {"1 1E 6 0\n1 2 3 4 5 6\n", "End of file reading end label for row 1."},
        {"1 1 6 0\n1 2 x 4 5 6\n", "Invalid data value (x) for row 1, column 3"},
        {"1 1 6 0\n1,5 2 3 4 5 6\n", "Invalid data value (1,5) for row 1, column 1"},
        {"1 two 6 0\n", "'two' is not a valid integer value"},
        {"1 1 8 0 DIM=4\n1 2 3 4 5 6 7 8\n",
            "Invalid DIM= value (4) in QMX header line:\ncoordinates per landmark must be 2 or 3."},
        {"1 1 3 0 dim=1\n1 2 3\n",
            "Invalid DIM= value (1) in QMX header line:\ncoordinates per landmark must be 2 or 3."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.text), c.message) << c.text;
}

TEST(QmxReader, CoordinatesTooLargeToComputeWith)
{
    // 1e200 is a finite double but its square is not; the default ID Spec1 names the specimen.
    EXPECT_EQ(errorOf("1 1 6 0\n1e200 2 3 4 5 6\n"),
        "Error in specimen 1 (ID=Spec1),\ncoordinates too large to compute with");
}

TEST(QmxReader, AnAbsurdRowCountEndsAtTheMissingRows)
{
    // Two billion rows are declared but one is given, and the message comes at row 2, where the
    // text ends.
    EXPECT_EQ(errorOf("1 2000000000 6 0\n1 2 3 4 5 6\n"), "End of file reading row 2.");
}
