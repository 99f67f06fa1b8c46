// The shape checks of the study check: distances to the consensus, outlier
// marks and the "reflected" and "swapped landmarks" flags on generated
// studies with planted faults, and the table written as CSV.

#include "common/errortext.h"
#include "common/studygen.h"

#include "model/numfmt.h"
#include "model/progress.h"
#include "model/specimen.h"
#include "numerics/procrustes.h"
#include "numerics/studycheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <sstream>
#include <string>

using namespace vek;
using namespace vektest;

namespace {

// The four faults a case can plant: Mirror passes the specimen through MirrorY, Swap34 exchanges
// landmarks 3 and 4, Swap34And79 also exchanges 7 and 9, and Collapse puts every landmark at (1,
// 1).
enum class Fault { Mirror, Swap34, Swap34And79, Collapse };

// One parameter of the suite: a study of nSpec specimens with nLM landmarks each, drawn around a
// mean of the given shape with the given noise, with faults planted in some specimens and the flag
// each of them must get.
struct PlantedCase {
    const char* name;
    MeanShape mean;
    int nLM;
    int nSpec;
    double noise;
    std::map<int, Fault> faults; // 1-based specimen number
    // Compared whole with what Flagged returns, so a flag on any specimen not listed here fails
    // the case as surely as a missing one.
    std::map<int, TCheckFlagKind> expected;
    const char* reasonHas; // in the reason of every expected flag
};

// Lets gtest name a failing parameter by its case name.
void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

// Builds one study from the seed: the mean first, then each specimen as a noisy copy with its
// fault applied after the noise, so a given case and seed always give the same study.
std::vector<Points> PlantedStudy(const PlantedCase& c, unsigned seed)
{
    std::mt19937 rng(seed);
    const Points mean = MakeMean(c.mean, c.nLM, rng);
    std::vector<Points> shapes;
    for (int k = 1; k <= c.nSpec; ++k) {
        Points p = Vary(mean, c.noise, rng);
        const auto f = c.faults.find(k);
        if (f != c.faults.end()) {
            switch (f->second) {
            case Fault::Mirror:
                p = MirrorY(p);
                break;
            case Fault::Swap34:
                p = Swap(p, 3, 4);
                break;
            case Fault::Swap34And79:
                p = Swap(Swap(p, 3, 4), 7, 9);
                break;
            case Fault::Collapse:
                // A collapsed specimen has neither size nor shape; the cases expect NoShape for
                // it.
                p.assign(p.size(), {1, 1});
                break;
            }
        }
        // The collapsed specimen skips PlaceAnywhere and stays at (1, 1); every other specimen is
        // placed by PlaceAnywhere with draws from the same generator.
        shapes.push_back(f != c.faults.end() && f->second == Fault::Collapse ? p : PlaceAnywhere(p, rng));
    }
    return shapes;
}

// Reduces a check to specimen number and first flag kind, and fails on any row with two or more
// flags, even if its first flag is the expected one.
std::map<int, TCheckFlagKind> Flagged(const TStudyCheck& check)
{
    std::map<int, TCheckFlagKind> flagged;
    for (const auto& row : check.Rows) {
        EXPECT_LE(row.Flags.size(), 1u) << "specimen " << row.Number;
        if (!row.Flags.empty())
            flagged[row.Number] = row.Flags[0].Kind;
    }
    return flagged;
}

// One line "number: reason" per flag, appended to failure messages so a failing seed shows what
// the check reported.
std::string Describe(const TStudyCheck& check)
{
    std::string s;
    for (const auto& row : check.Rows)
        for (const auto& f : row.Flags)
            s += std::to_string(row.Number) + ": " + f.Reason + "\n";
    return s;
}

// The consensus of the program's GPA, moved, turned and sized as the
// workspace keeps it after "GPA" (in image pixels).
std::unique_ptr<TSpecimen> WorkspaceConsensus(const std::vector<Points>& shapes)
{
    // Runs the program's GPA on the given shapes and turns its consensus into a specimen placed as
    // the workspace would hold it.
    TdataList work = DataSet(shapes);
    std::unique_ptr<TSpecimen> ref;
    std::unique_ptr<TdataList> aligned;
    TBounds bounds;
    TQuietProgress quiet;
    EXPECT_TRUE(ComputeGPA(AddProc(), '.', quiet, ref, work, aligned, bounds));
    const Txy& r = *ref->xy();
    // Turns the consensus by 0.7, sizes it by 612 and moves it to (500, 400), so the check must
    // remove place, size and turn from the consensus as it does from the specimens.
    auto moved = TSpecimen::fromPoints(Place(Points(r.raw(), r.raw() + r.n()), 0.7, 612, 500, 400));
    moved->Centroids();
    return moved;
}

// Mirror is expected to give Reflected, Swap34 and Swap34And79 SwappedLandmarks, and Collapse
// NoShape; the cases place faults on the first and last specimen, in a study of only six, on thin
// and bilateral means, under higher noise, and in eight of forty specimens at once.
const std::vector<PlantedCase> PlantedCases = {
    {"Mirrored", MeanShape::Irregular, 12, 40, 0.02, {{5, Fault::Mirror}}, {{5, TCheckFlagKind::Reflected}},
        "when the specimen is mirrored"},
    {"MirroredFirst", MeanShape::Irregular, 12, 40, 0.02, {{1, Fault::Mirror}}, {{1, TCheckFlagKind::Reflected}},
        "mirrored"},
    {"MirroredInSmallStudy", MeanShape::Irregular, 10, 6, 0.02, {{2, Fault::Mirror}}, {{2, TCheckFlagKind::Reflected}},
        "mirrored"},
    {"MirroredBilateral", MeanShape::Bilateral, 12, 40, 0.02, {{7, Fault::Mirror}}, {{7, TCheckFlagKind::Reflected}},
        "mirrored"},
    {"Swapped", MeanShape::Irregular, 12, 40, 0.02, {{9, Fault::Swap34}}, {{9, TCheckFlagKind::SwappedLandmarks}},
        "landmarks 3 and 4 swapped? distance "},
    {"SwappedInVariableStudy", MeanShape::Irregular, 20, 40, 0.06, {{9, Fault::Swap34}},
        {{9, TCheckFlagKind::SwappedLandmarks}}, "landmarks 3 and 4 swapped?"},
    {"SwappedOnThinShape", MeanShape::Thin, 10, 40, 0.01, {{40, Fault::Swap34}},
        {{40, TCheckFlagKind::SwappedLandmarks}}, "landmarks 3 and 4 swapped?"},
    {"TwoPairsSwapped", MeanShape::Irregular, 12, 40, 0.02, {{3, Fault::Swap34And79}},
        {{3, TCheckFlagKind::SwappedLandmarks}}, "landmark pairs 3-4 and 7-9 swapped?"},
    {"AllFaults", MeanShape::Irregular, 16, 60, 0.02,
        {{2, Fault::Mirror}, {11, Fault::Swap34}, {30, Fault::Collapse}, {31, Fault::Mirror}},
        {{2, TCheckFlagKind::Reflected}, {11, TCheckFlagKind::SwappedLandmarks}, {30, TCheckFlagKind::NoShape},
            {31, TCheckFlagKind::Reflected}},
        ""},
    {"ManyFaults", MeanShape::Irregular, 12, 40, 0.03,
        {{1, Fault::Mirror}, {4, Fault::Mirror}, {8, Fault::Mirror}, {12, Fault::Mirror}, {20, Fault::Swap34},
            {22, Fault::Swap34}, {23, Fault::Swap34And79}, {33, Fault::Swap34}},
        {{1, TCheckFlagKind::Reflected}, {4, TCheckFlagKind::Reflected}, {8, TCheckFlagKind::Reflected},
            {12, TCheckFlagKind::Reflected}, {20, TCheckFlagKind::SwappedLandmarks},
            {22, TCheckFlagKind::SwappedLandmarks}, {23, TCheckFlagKind::SwappedLandmarks},
            {33, TCheckFlagKind::SwappedLandmarks}},
        "? distance "},
    // clean studies of 200 specimens raise no flag
    {"CleanIrregular", MeanShape::Irregular, 20, 200, 0.02, {}, {}, ""},
    {"CleanFewLandmarks", MeanShape::Irregular, 5, 200, 0.02, {}, {}, ""},
    {"CleanVariable", MeanShape::Irregular, 12, 200, 0.08, {}, {}, ""},
    {"CleanThin", MeanShape::Thin, 10, 200, 0.02, {}, {}, ""},
    {"CleanBilateral", MeanShape::Bilateral, 12, 200, 0.03, {}, {}, ""},
};

class PlantedFaults : public testing::TestWithParam<PlantedCase> { };

// Exactly the planted specimens are flagged, for what was planted, with the
// working-copy GPA and with the workspace's consensus alike; on three
// studies drawn afresh.
TEST_P(PlantedFaults, FlagExactlyThePlantedSpecimens)
{
    const PlantedCase& c = GetParam();
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const auto shapes = PlantedStudy(c, seed);
        const TdataList data = DataSet(shapes);
        // With no consensus given, the check computes its own from the specimens.
        const TStudyCheck own = CheckShapes(data, nullptr, '.');
        EXPECT_EQ(Flagged(own), c.expected) << "seed " << seed << "\n" << Describe(own);
        // Reasons are looked up by number - 1, so this relies on Rows being in specimen order with
        // specimen 1 first.
        for (const auto& [number, kind] : c.expected)
            EXPECT_NE(own.Rows[static_cast<size_t>(number - 1)].Flags.at(0).Reason.find(c.reasonHas), std::string::npos)
                << own.Rows[static_cast<size_t>(number - 1)].Flags.at(0).Reason;
        // The comma run is compared on the first seed only.
        if (seed == 1) {
            // The reasons write their numbers with the decimal character given.
            const TStudyCheck comma = CheckShapes(data, nullptr, ',');
            for (size_t k = 0; k < own.Rows.size(); ++k)
                for (size_t f = 0; f < own.Rows[k].Flags.size(); ++f) {
                    std::string reason = own.Rows[k].Flags[f].Reason;
                    // Swapping every period for a comma must reproduce the comma reason exactly,
                    // so a period may appear in a reason only as a decimal character.
                    std::replace(reason.begin(), reason.end(), '.', ',');
                    EXPECT_EQ(comma.Rows[k].Flags.at(f).Reason, reason);
                }
        }

        // The consensus handed to the check is computed only from specimens the first run did not
        // mark NoShape.
        std::vector<Points> sound;
        for (size_t k = 0; k < shapes.size(); ++k)
            if (!own.Rows[k].hasFlag(TCheckFlagKind::NoShape))
                sound.push_back(shapes[k]);
        const auto consensus = WorkspaceConsensus(sound);
        // With the workspace's consensus, the same specimens must be flagged and every distance
        // must agree within 1e-9.
        const TStudyCheck given = CheckShapes(data, consensus.get(), '.');
        EXPECT_EQ(Flagged(given), c.expected) << "seed " << seed << "\n" << Describe(given);
        for (size_t k = 0; k < own.Rows.size(); ++k) {
            // A distance the check could not compute is NaN; it must be NaN in both runs, since
            // NaN never compares near.
            if (std::isnan(own.Rows[k].Distance))
                EXPECT_TRUE(std::isnan(given.Rows[k].Distance));
            else
                EXPECT_NEAR(own.Rows[k].Distance, given.Rows[k].Distance, 1e-9);
        }
    }
}

// Each test takes its case's name, so names in PlantedCases must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(StudyCheck, PlantedFaults, testing::ValuesIn(PlantedCases),
    [](const testing::TestParamInfo<PlantedCase>& p) { return std::string(p.param.name); });

// The distance is the full Procrustes distance sqrt(1 - |<z, y>|^2) of the
// unit-size configurations, whatever the specimen's place, size and turn.
TEST(StudyCheck, DistanceIsTheFullProcrustesDistance)
{
    const Points consensus = {{0, 0}, {4, 0}, {0, 3}, {1, 1}};
    const Points specimen = {{0, 0}, {4, 0.5}, {-0.5, 3}, {1.5, 1}};
    using C = std::complex<double>;
    // Centres the points at their complex mean and divides by the root of the summed squared
    // norms, giving a configuration of centroid size 1.
    auto unit = [](const Points& p) {
        std::vector<C> z;
        C mean;
        for (const auto& q : p)
            mean += C(q[0], q[1]) / double(p.size());
        double ss = 0;
        for (const auto& q : p) {
            z.push_back(C(q[0], q[1]) - mean);
            ss += std::norm(z.back());
        }
        for (auto& w : z)
            w /= std::sqrt(ss);
        return z;
    };
    const auto y = unit(consensus), z = unit(specimen);
    C inner;
    // The modulus of this inner product does not change when z is turned or sized, so one expected
    // value serves every angle below.
    for (size_t i = 0; i < y.size(); ++i)
        inner += y[i] * std::conj(z[i]);
    const double expected = std::sqrt(1 - std::norm(inner));

    // The consensus is given at its own size, unlike the specimen, which is sized by 37.
    const auto ref = TSpecimen::fromPoints(consensus);
    for (double angle : {0.0, 2.0, -3.0}) {
        // Specimen 1 is the turned, sized and moved specimen; specimen 2 is the consensus itself
        // and must be at distance zero.
        const TdataList data = DataSet({Place(specimen, angle, 37, 300, 200), consensus});
        const TStudyCheck check = CheckShapes(data, ref.get(), '.');
        EXPECT_NEAR(check.Rows[0].Distance, expected, 1e-12);
        // Rounding leaves 1 - |<z, y>|^2 near 1e-16 rather than 0, and its square root near 1e-8,
        // hence the loose 1e-7.
        EXPECT_NEAR(check.Rows[1].Distance, 0, 1e-7);
        // sum of squares about the centroid (1.25, 1.125): 18.5 + 10.25 - 4 (1.25^2 + 1.125^2)
        EXPECT_NEAR(check.Rows[0].Csize, 37 * std::sqrt(17.4375), 1e-9);
    }
}

// The outlier limit is the median plus three scaled median absolute
// deviations of the distances.
TEST(StudyCheck, OutliersLieBeyondTheMedianAndThreeScaledMADs)
{
    // 99 specimens with noise 0.01 and one last specimen with noise 0.1 that should lie beyond the
    // limit.
    std::mt19937 rng(7);
    const Points mean = MakeMean(MeanShape::Irregular, 10, rng);
    std::vector<Points> shapes;
    for (int k = 0; k < 99; ++k)
        shapes.push_back(PlaceAnywhere(Vary(mean, 0.01, rng), rng));
    shapes.push_back(PlaceAnywhere(Vary(mean, 0.1, rng), rng)); // far off, no fault
    const TStudyCheck check = CheckShapes(DataSet(shapes), nullptr, '.');

    std::vector<double> d;
    for (const auto& row : check.Rows)
        d.push_back(row.Distance);
    std::sort(d.begin(), d.end());
    // With 100 distances the median is the mean of the 50th and 51st sorted values, at indices 49
    // and 50.
    const double median = (d[49] + d[50]) / 2;
    std::vector<double> dev;
    for (double x : d)
        dev.push_back(std::fabs(x - median));
    std::sort(dev.begin(), dev.end());
    const double mad = (dev[49] + dev[50]) / 2;
    EXPECT_DOUBLE_EQ(check.MedianDistance, median);
    // 1.4826 scales the median absolute deviation to the standard deviation of normally
    // distributed data.
    EXPECT_DOUBLE_EQ(check.ScaledMAD, 1.4826 * mad);
    EXPECT_DOUBLE_EQ(check.OutlierLimit, median + 3 * 1.4826 * mad);
    for (const auto& row : check.Rows)
        EXPECT_EQ(row.Outlier, row.Distance > check.OutlierLimit) << row.Number;
    EXPECT_TRUE(check.Rows.back().Outlier);
    // Being an outlier raises no flag: flags are kept for the faults, and a merely variable
    // specimen carries none.
    EXPECT_TRUE(check.Rows.back().Flags.empty()) << Describe(check);
    EXPECT_EQ(check.FlaggedCount(), 0);
}

// Copies of one configuration: rounding marks no outlier and flags nothing.
TEST(StudyCheck, IdenticalSpecimensRaiseNothing)
{
    const Points p = {{10, 10}, {50, 12}, {30, 40}, {22, 18}};
    std::mt19937 rng(3);
    std::vector<Points> shapes;
    for (int k = 0; k < 20; ++k)
        shapes.push_back(PlaceAnywhere(p, rng));
    const TStudyCheck check = CheckShapes(DataSet(shapes), nullptr, '.');
    for (const auto& row : check.Rows) {
        // The same rounding as in the distance test leaves distances near 1e-8, not zero.
        EXPECT_LT(row.Distance, 1e-7);
        EXPECT_FALSE(row.Outlier);
        EXPECT_TRUE(row.Flags.empty());
    }
}

TEST(StudyCheck, RefusesWhatItCannotCompare)
{
    // A 2-D specimen followed by a 3-D one; the error names the first 3-D specimen, here number 2.
    TdataList mixed = DataSet({{{0, 0}, {1, 0}, {0, 1}}});
    auto three = TSpecimen::fromPoints3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mixed.Add(std::move(three));
    EXPECT_EQ(ErrorText([&] { CheckShapes(mixed, nullptr, '.'); }),
        "Specimen 2 has 3-D landmarks; the study check works on 2-D landmarks only.");

    // Two 3-landmark specimens; a 4-landmark consensus and one whose landmarks coincide are each
    // refused with their own message.
    const TdataList data = DataSet({{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {2, 0}, {0, 1}}});
    const auto four = TSpecimen::fromPoints({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    EXPECT_EQ(ErrorText([&] { CheckShapes(data, four.get(), '.'); }),
        "The consensus configuration has 4 landmarks; the specimens have 3.");
    const auto point = TSpecimen::fromPoints({{1, 1}, {1, 1}, {1, 1}});
    EXPECT_EQ(ErrorText([&] { CheckShapes(data, point.get(), '.'); }),
        "The landmarks of the consensus configuration all lie at the same position.");
    // An empty study is no error; it gives an empty table.
    EXPECT_TRUE(CheckShapes(TdataList(), nullptr, '.').Rows.empty());
}

TEST(StudyCheck, CsvQuotesAsRFC4180AndWritesAPeriod)
{
    TStudyCheck check;
    check.Rows.resize(2);
    // The fields are number, ID, photograph, width, height, centroid size, distance, outlier and
    // flags.
    check.Rows[0] = {1, "fish, \"big\"", "p1.jpg", 1000, 800, 523.41729, 0.0213456, true, {}};
    // The swapped-landmarks flag is added first, yet the expected CSV lists the photograph-size
    // flag and its reason first, so the writer orders flags by kind rather than by order of
    // adding, and keeps reasons in the same order as the flag names.
    check.AddFlag(0, TCheckFlagKind::SwappedLandmarks, "landmarks 3 and 4 swapped? distance 0.210 falls to 0.030");
    check.AddFlag(0, TCheckFlagKind::PhotoSize, "photograph is 1250 x 1000 pixels");
    // Width and height of 0 and a NaN distance are written as empty fields, while a centroid size
    // of 0 is written as 0.0000.
    check.Rows[1] = {2, "two\nlines", "", 0, 0, 0, std::nan(""), false, {}};
    check.AddFlag(1, TCheckFlagKind::NoShape, "no shape");

    std::ostringstream out;
    WriteStudyCheckCsv(out, check);
    // Rows end in CRLF; fields holding a comma, quote or newline are quoted with inner quotes
    // doubled; centroid size takes four decimals (523.41729 to 523.4173), distance six (0.0213456
    // to 0.021346).
    EXPECT_EQ(out.str(),
        "Number,ID,Photograph,Width,Height,Centroid size,Procrustes distance,Outlier,Flags,Reasons\r\n"
        "1,\"fish, \"\"big\"\"\",p1.jpg,1000,800,523.4173,0.021346,yes,photograph size; swapped landmarks,"
        "photograph is 1250 x 1000 pixels; landmarks 3 and 4 swapped? distance 0.210 falls to 0.030\r\n"
        "2,\"two\nlines\",,,,0.0000,,no,no shape,no shape\r\n");
    // FlaggedCount counts flagged rows, 2 here, not flags, of which there are 3.
    EXPECT_EQ(check.FlaggedCount(), 2);
}

} // namespace
