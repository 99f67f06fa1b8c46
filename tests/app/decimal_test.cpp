// The decimal character belongs to the workspace that reads and writes: two
// programs in one process, one with a comma and one with a period, each keep
// their own through loading, GPA, saving and reading back, whatever the order
// of their steps.

#include "apptestutil.h"
#include "model/specimen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace vek;

namespace {

// Five specimens of four landmarks with halves and quarters, so that every
// coordinate needs its decimal character.
std::string Study(char decimal)
{
    std::string s;
    for (int k = 0; k < 5; ++k) {
        s += "LM=4\n";
        for (int i = 0; i < 4; ++i)
            s += std::to_string(100 + 10 * i + k) + decimal + "5 " + std::to_string(200 + (i * i) % 3 * 10 - k)
                + decimal + "25\n";
    }
    return s;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first line of the GPA passes ("    1 0.00123456").
std::string FirstPassLine(const std::vector<std::string>& report)
{
    const auto head = std::find(report.begin(), report.end(), " iter     change");
    return head != report.end() && head + 1 != report.end() ? *(head + 1) : std::string();
}

} // namespace

TEST(DecimalCharacter, TwoProgramsInOneProcessEachKeepTheirOwn)
{
    TAppFixture comma;
    TAppFixture period;
    comma.start("[Config]\nDecimalChar=,\n");
    period.start();
    ASSERT_EQ(comma.core->decimalChar(), ',');
    ASSERT_EQ(period.core->decimalChar(), '.');

    // Each reads the study in its own character, the steps interleaved; the
    // other character is refused.
    comma.openData(comma.write("study.vek", Study(',')));
    period.openData(period.write("study.vek", Study('.')));
    for (TAppFixture* f : {&comma, &period}) {
        ASSERT_TRUE(f->ui.errors.empty()) << f->ui.errors[0];
        const TWorkspace& ws = f->core->workspace();
        ASSERT_TRUE(ws.data().Data());
        EXPECT_EQ((*ws.data().Data())[4].GetXY(2), (Tcoords {114.5, 206.25}));
    }
    comma.openData(period.path("study.vek"));
    ASSERT_EQ(comma.ui.errors.size(), 1u);
    EXPECT_NE(comma.ui.errors[0].find("Bad decimal character in coordinates?"), std::string::npos)
        << comma.ui.errors[0];
    comma.ui.errors.clear();
    comma.openData(comma.path("study.vek"));

    // The report lines of each GPA, and the consensus each saves.
    comma.report.clear();
    period.report.clear();
    comma.core->GPAActionExecute();
    period.core->GPAActionExecute();
    const std::string commaPass = FirstPassLine(comma.report);
    const std::string periodPass = FirstPassLine(period.report);
    EXPECT_EQ(commaPass.substr(0, 8), "    1 0,") << commaPass;
    EXPECT_EQ(periodPass.substr(0, 8), "    1 0.") << periodPass;
    std::string expected = periodPass;
    std::replace(expected.begin(), expected.end(), '.', ',');
    EXPECT_EQ(commaPass, expected);

    EXPECT_EQ(period.core->SaveConsensusAs(period.path("consensus.vek")), TOutcome::Done);
    EXPECT_EQ(comma.core->SaveConsensusAs(comma.path("consensus.vek")), TOutcome::Done);
    const std::string commaText = ReadText(comma.path("consensus.vek"));
    const std::string periodText = ReadText(period.path("consensus.vek"));
    // "LM=4", then the points in exponent form: the same digits, each with
    // its program's character.
    std::istringstream commaLines(commaText), periodLines(periodText);
    std::string c, p;
    std::getline(commaLines, c);
    std::getline(periodLines, p);
    ASSERT_EQ(c, "LM=4");
    for (int i = 0; i < 4; ++i) {
        std::getline(commaLines, c);
        std::getline(periodLines, p);
        EXPECT_NE(p.find('.'), std::string::npos) << p;
        std::replace(p.begin(), p.end(), '.', ',');
        EXPECT_EQ(c, p);
    }

    // Each reads back what it wrote as the target of the Target page.
    for (TAppFixture* f : {&comma, &period}) {
        std::unique_ptr<TSpecimen> consensus;
        f->core->workspace().reference().RefConfig()->CopyTo(consensus);
        f->core->PageControlChange(TMode::Target);
        f->openData(f->path("study.vek"));
        EXPECT_EQ(f->core->OpenTargetFile(f->path("consensus.vek")), TOutcome::Done);
        ASSERT_TRUE(f->ui.errors.empty()) << f->ui.errors[0];
        const TSpecimen& back = *f->core->workspace().reference().RefConfig();
        for (unsigned i = 1; i <= 4; ++i)
            for (unsigned j = 1; j <= 2; ++j)
                EXPECT_NEAR(back.getXY3(i, j), consensus->getXY3(i, j), 1e-14);
    }
}
