// Option values read from the settings file are brought into the ranges the
// option dialogs offer, whatever the file holds.

#include "fileio/inifile.h"
#include "plot/options.h"

#include <gtest/gtest.h>

using namespace vek;

TEST(OptionRanges, AbsurdValuesReadIntoTheDialogRanges)
{
    struct Case {
        const char* key;
        const char* text;
        int TOptionsConsen::*field;
        int expected;
    };
    const Case cases[] = {
        {"Radius", "1000000000", &TOptions::radius, 99},
        {"Radius", "-4", &TOptions::radius, 0},
        {"LabelSize", "0", &TOptions::LabelSize, 3},
        {"LabelSize", "500", &TOptions::LabelSize, 72},
        {"CurveWidth", "0", &TOptions::CurveWidth, 1},
        {"CurveWidth", "40", &TOptions::CurveWidth, 9},
        {"xMargin", "-20", &TOptions::xMargin, 10}, // 0, then raised to 10 as any margin below 10
        {"yMargin", "100000", &TOptions::yMargin, 99},
        {"xMargin", "55", &TOptions::xMargin, 55},
        {"ArrowWidth", "-1", &TOptionsConsen::ArrowWidth, 0},
        {"ArrowWidth", "12", &TOptionsConsen::ArrowWidth, 9},
    };
    for (const Case& c : cases) {
        TIniFile ini;
        ini.WriteString("PlotConsensusOp", c.key, c.text);
        const TOptionsConsen o(ini, "PlotConsensusOp", '.');
        EXPECT_EQ(o.*c.field, c.expected) << c.key << "=" << c.text;
    }
}

TEST(OptionRanges, UnknownLineStylesTakeTheDefaultAndKnownOnesStay)
{
    TIniFile ini;
    ini.WriteString("PlotConsensusOp", "CurveStyle", "7");
    ini.WriteString("PlotConsensusOp", "ArrowStyle", "-1");
    TOptionsConsen o(ini, "PlotConsensusOp", '.');
    EXPECT_EQ(o.CurveStyle, TPenStyle::Dot);
    EXPECT_EQ(o.ArrowStyle, TPenStyle::Dash);

    ini.WriteString("PlotConsensusOp", "CurveStyle", "4");
    ini.WriteString("PlotConsensusOp", "ArrowStyle", "0");
    o = TOptionsConsen(ini, "PlotConsensusOp", '.');
    EXPECT_EQ(o.CurveStyle, TPenStyle::DashDotDot);
    EXPECT_EQ(o.ArrowStyle, TPenStyle::Solid);
}

TEST(OptionRanges, MaxArrowPropStaysWithinBounds)
{
    // 0 and below draw no heads, a setting a user can type; it stays.
    const std::pair<const char*, double> cases[] = {{"1e9", 1000}, {"-5", 0}, {"0", 0}, {"12.5", 12.5}};
    for (const auto& [text, expected] : cases) {
        TIniFile ini;
        ini.WriteString("PlotConsensusOp", "MaxArrowProp", text);
        EXPECT_DOUBLE_EQ(TOptionsConsen(ini, "PlotConsensusOp", '.').MaxArrowProp, expected) << text;
    }
}
