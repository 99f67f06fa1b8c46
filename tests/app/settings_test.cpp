/*
 * Tests the settings layer against real and path-less INI files. TIniFile matches sections and
 * keys regardless of case, writes each change to disk at once, keeps hand-written lines and
 * reports a failed write through lastError(). The typed helpers (IniReadBool, IniReadInteger,
 * IniReadFloat, IniWriteFloat) and the TOptions classes sit on top of TIniFile, so their defaults,
 * conversion errors and saved text are checked through it. Window placement, path helpers and the
 * recent-file list also store their values as INI strings.
 */
#include "app/recentfiles.h"
#include "apptestutil.h"
#include "fileio/inifile.h"
#include "fileio/settings.h"
#include "model/exception.h"
#include "plot/options.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <fstream>

using namespace vek;

TEST(IniFile, KeysAndSectionsIgnoreCaseAndWritesGoStraightToTheFile)
{
    QTemporaryDir dir;
    const std::string p = dir.path().toStdString() + "/s.ini";
    {
        TIniFile ini(p);
        ini.WriteString("Config", "DecimalChar", ",");
        // Same section and key in other case: the value is replaced, and the expected text shows
        // the first spelling of both names is kept.
        ini.WriteString("config", "DECIMALCHAR", ".");
        // The value holds an '=' and reads back whole, so only the first '=' on a line splits key
        // from value.
        ini.WriteString("Files", "Directory", "/data/x=y/");
        EXPECT_EQ(ini.ReadString("CONFIG", "decimalchar", "?"), ".");
        EXPECT_EQ(ini.ReadString("Config", "Missing", "dflt"), "dflt");
    }
    // The first object is gone when its scope ends; a fresh one sees every write, so each write
    // reached the file.
    TIniFile again(p); // nothing cached: what was written is in the file
    EXPECT_EQ(again.ReadString("Config", "DecimalChar", "?"), ".");
    EXPECT_EQ(again.ReadString("Files", "Directory", "?"), "/data/x=y/");
    // Sections appear in the order first written, each after a blank line.
    EXPECT_EQ(again.text(), "[Config]\nDecimalChar=.\n\n[Files]\nDirectory=/data/x=y/\n");
    again.EraseSection("CONFIG");
    EXPECT_FALSE(TIniFile(p).SectionExists("Config"));
}

TEST(IniFile, AWriteChangesItsOwnLineAndKeepsEverythingElse)
{
    QTemporaryDir dir;
    const std::string p = dir.path().toStdString() + "/s.ini";
    QFile f(QString::fromStdString(p));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // CRLF line ends, a comment, a line before any section and spaces around '=' are all kept
    // through later writes, except the line ends, which become "\n".
    f.write("; written by hand\r\nstray line\r\n[Prog]\r\nName = Old\r\n; keep me\r\n\r\n[Other]\r\nx=1\r\n");
    f.close();
    // Both objects read the current file, so each sees the other's writes.
    TIniFile first(p), second(p); // two running copies
    EXPECT_EQ(first.ReadString("prog", "name", "?"), "Old");
    // The second object writes first; the first object's later writes must keep this new [Files]
    // section rather than overwrite it with an older copy.
    ASSERT_TRUE(second.WriteString("Files", "Directory", "/b/"));
    ASSERT_TRUE(first.WriteString("Prog", "Name", "Vekora"));
    ASSERT_TRUE(first.WriteString("Prog", "Version", "2.06"));
    EXPECT_EQ(first.ReadString("Files", "Directory", "?"), "/b/"); // the other copy's write is seen
    // Name is rewritten in place without the spaces, and the new key Version goes after the
    // section's last line but before its blank line.
    EXPECT_EQ(second.text(),
        "; written by hand\nstray line\n[Prog]\nName=Vekora\n; keep me\nVersion=2.06\n\n"
        "[Other]\nx=1\n\n[Files]\nDirectory=/b/\n");
    // Lower-case name; [Other] goes with its key and its trailing blank line.
    ASSERT_TRUE(first.EraseSection("other"));
    EXPECT_EQ(second.text(),
        "; written by hand\nstray line\n[Prog]\nName=Vekora\n; keep me\nVersion=2.06\n\n"
        "[Files]\nDirectory=/b/\n");
}

TEST(IniFile, AWriteThatFailsSaysWhyAndChangesNothing)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/settings";
    const std::string p = folder + "/s.ini";
    // The folder must exist before the first write, which succeeds.
    std::filesystem::create_directory(folder);
    TIniFile ini(p);
    ASSERT_TRUE(ini.WriteString("A", "k", "1"));
    // A plain file takes the settings folder's place: nothing can be written there.
    std::filesystem::rename(folder, folder + ".moved");
    // With a plain file at the folder's path, opening s.ini under it fails with the system's "Not
    // a directory".
    std::ofstream(folder) << "x";
    EXPECT_FALSE(ini.WriteString("A", "k", "2"));
    EXPECT_EQ(ini.lastError(), "Cannot write the settings file " + p + ": Not a directory");
    // The file as it stood before the failed write still holds k=1.
    EXPECT_EQ(TIniFile(folder + ".moved/s.ini").text(), "[A]\nk=1\n");
}

TEST(Settings, TypedReads)
{
    TIniFile ini;
    struct Case {
        const char* text;
        bool value;
    };
    // Only "yes", "1" and "true" in any case count as true; "on", "no", "0" and "" are false.
    for (const Case& c : {Case {"yes", true}, Case {"TRUE", true}, Case {"1", true}, Case {"True", true},
             Case {"0", false}, Case {"no", false}, Case {"on", false}, Case {"", false}}) {
        ini.WriteString("S", "PointFill", c.text);
        // The default is the opposite of the expected value, so a pass cannot come from the
        // default.
        EXPECT_EQ(IniReadBool(ini, "S", "PointFill", !c.value), c.value) << '"' << c.text << '"';
    }
    EXPECT_TRUE(IniReadBool(ini, "S", "Absent", true));

    ini.WriteString("S", "Radius", "x7");
    try {
        IniReadInteger(ini, "S", "Radius", 3);
        FAIL() << "no conversion error";
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.what(), "'x7' is not a valid integer value");
    }
    ini.WriteString("S", "Empty", "");
    // A key that exists with an empty value is converted and fails, unlike an absent key, which
    // gets the default.
    EXPECT_THROW(IniReadInteger(ini, "S", "Empty", 3), EvekException); // present but empty is not missing
    EXPECT_EQ(IniReadInteger(ini, "S", "Absent", -999), -999);
}

TEST(Settings, FloatsFollowTheDecimalCharacter)
{
    TIniFile ini;
    EXPECT_DOUBLE_EQ(IniReadFloat(ini, "PlotConsensusOp", "MaxArrowProp", 30, '.'), 30);
    ini.WriteString("PlotConsensusOp", "MaxArrowProp", "12.5");
    EXPECT_DOUBLE_EQ(IniReadFloat(ini, "PlotConsensusOp", "MaxArrowProp", 30, '.'), 12.5);
    // With ',' as the decimal character, "12.5" does not convert and throws.
    EXPECT_THROW(IniReadFloat(ini, "PlotConsensusOp", "MaxArrowProp", 30, ','), EvekException);
    IniWriteFloat(ini, "S", "F", 0.125, ',');
    // The '.' of the number becomes the given decimal character.
    EXPECT_EQ(ini.ReadString("S", "F", ""), "0,125");
    EXPECT_DOUBLE_EQ(IniReadFloat(ini, "S", "Absent", 2.5, ','), 2.5); // default passed through "%6.3f"
    IniWriteFloat(ini, "S", "F", 30, '.');
    // Whole values are written without decimals.
    EXPECT_EQ(ini.ReadString("S", "F", ""), "30");
    IniWriteFloat(ini, "S", "F", 1.0 / 3, '.');
    // 1/3 is written with 15 significant digits.
    EXPECT_EQ(ini.ReadString("S", "F", ""), "0.333333333333333");
}

TEST(Options, DefaultsMarginsAndSaving)
{
    TIniFile ini;
    ini.WriteString("PlotSpecimensOp", "xMargin", "3");
    TOptions o(ini, "PlotSpecimensOp", '.');
    EXPECT_EQ(o.radius, 3);
    // Stored xMargin values of 3 here and 0 below both load as 10.
    EXPECT_EQ(o.xMargin, 10);
    EXPECT_EQ(o.yMargin, 10);
    EXPECT_EQ(o.CurveStyle, TPenStyle::Dot);
    EXPECT_EQ(o.BackgroundColor, 16777215);
    EXPECT_EQ(o.CurveColor, 255);

    o.xMargin = 0; // a window may set it to 0; written so, read back as 10
    o.Save(ini, '.');
    EXPECT_EQ(ini.ReadString("PlotSpecimensOp", "xMargin", ""), "0");
    // Bools are saved as the words "True" or "False".
    EXPECT_EQ(ini.ReadString("PlotSpecimensOp", "PointFill", ""), "False");
    EXPECT_EQ(TOptions(ini, "PlotSpecimensOp", '.').xMargin, 10);

    TOptionsConsen c(ini, "PlotConsensusOp", '.');
    EXPECT_EQ(c.ArrowColor, 32768);
    EXPECT_EQ(c.ArrowStyle, TPenStyle::Dash);
    EXPECT_DOUBLE_EQ(c.MaxArrowProp, 30);
    c.Save(ini, '.');
    EXPECT_TRUE(ini.ValueExists("PlotConsensusOp", "ArrowWidth"));
    // TOptionsConsen also saves the keys of its base class, such as CurveColor.
    EXPECT_TRUE(ini.ValueExists("PlotConsensusOp", "CurveColor"));
    // The arrow keys, MaxArrowProp and Radius follow the section header in this order and with no
    // other line between.
    EXPECT_EQ(
        ini.text().find("[PlotConsensusOp]\nArrowColor=32768\nArrowWidth=1\nArrowStyle=1\nMaxArrowProp=30\nRadius=3"),
        ini.text().find("[PlotConsensusOp]"));
}

// One value that does not convert costs only its own key, at start-up and in
// what is saved when the program closes; the user is told which.
TEST(Options, ABadValueFallsBackForItsOwnKeyOnly)
{
    TAppFixture f;
    f.start("[PlotConsensusOp]\nRadius=x7\nLabelSize=12\nArrowWidth=3\nMaxArrowProp=abc\n");
    // Both bad values arrive in one message, MaxArrowProp first although Radius comes first in the
    // file, separated by a blank line.
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_EQ(f.ui.errors[0],
        "'abc' is not a valid floating point value\nfor MaxArrowProp in section [PlotConsensusOp] of the "
        "settings file;\nits default is used.\n\n'x7' is not a valid integer value\nfor Radius in section "
        "[PlotConsensusOp] of the settings file;\nits default is used.");
    // A reference dynamic_cast throws std::bad_cast if the options are not TOptionsConsen.
    const auto& c = dynamic_cast<const TOptionsConsen&>(*f.core->workspace().ConsensusPlotOptions());
    EXPECT_EQ(c.radius, 3);
    EXPECT_EQ(c.LabelSize, 12);
    EXPECT_EQ(c.ArrowWidth, 3);
    EXPECT_DOUBLE_EQ(c.MaxArrowProp, 30);
    // Closing saves the options: the default for the bad Radius, the good values as read.
    ASSERT_TRUE(f.core->FormCloseQuery());
    f.core->FormClose();
    const TIniFile saved(f.settingsPath());
    EXPECT_EQ(saved.ReadString("PlotConsensusOp", "LabelSize", ""), "12");
    EXPECT_EQ(saved.ReadString("PlotConsensusOp", "ArrowWidth", ""), "3");
    EXPECT_EQ(saved.ReadString("PlotConsensusOp", "Radius", ""), "3");
}

TEST(Options, ResetErasesTheSectionAndKeepsTheClass)
{
    TIniFile ini;
    ini.WriteString("PlotConsensusOp", "Radius", "7");
    std::unique_ptr<TOptions> o = std::make_unique<TOptionsConsen>(ini, "PlotConsensusOp", '.');
    EXPECT_EQ(o->radius, 7);
    // Erases the section and rebuilds the options from defaults; radius drops from 7 to 3.
    ResetPlotOptions(ini, '.', o);
    EXPECT_FALSE(ini.SectionExists("PlotConsensusOp"));
    EXPECT_EQ(o->radius, 3);
    // The rebuilt object is still a TOptionsConsen, not a plain TOptions.
    EXPECT_NE(dynamic_cast<TOptionsConsen*>(o.get()), nullptr);
}

TEST(Settings, WindowPlacementAndPathHelpers)
{
    TIniFile ini;
    const TWindowPlacement wp {0, 1, -1, -1, -8, -8, 10, 20, 410, 320};
    WriteWindowPlacement(ini, "vekLstF", wp);
    EXPECT_EQ(ini.ReadString("WinPos", "vekLstF", ""), "0 1 -1 -1 -8 -8 10 20 410 320");
    TWindowPlacement back {};
    // The name is matched regardless of case.
    ASSERT_TRUE(ReadWindowPlacement(ini, "VEKLSTF", back));
    EXPECT_EQ(back, wp);
    ini.WriteString("WinPos", "PlotConF", "1 2 3");
    // Three numbers instead of ten: the read fails.
    EXPECT_FALSE(ReadWindowPlacement(ini, "PlotConF", back));

    EXPECT_EQ(StripTrailingSeparator("/data/vek/"), "/data/vek");
    // A root such as "C:\" or "/" keeps its separator.
    EXPECT_EQ(StripTrailingSeparator("C:\\"), "C:\\");
    EXPECT_EQ(StripTrailingSeparator("/"), "/");
    // Surrounding spaces go and doubled slashes collapse to one.
    EXPECT_EQ(CleanPath("  /home//me/vek//Vekora.ini "), "/home/me/vek/Vekora.ini");
    EXPECT_EQ(SettingsFolder(true, "/opt/vekora", "/home/me/Documents"), "/opt/vekora");
    // With false, the folder is the documents folder plus "/vek".
    EXPECT_EQ(SettingsFolder(false, "/opt/vekora", "/home/me/Documents"), "/home/me/Documents/vek");
}

TEST(Settings, RecentFilesNewestFirstEachOnceAtMostEight)
{
    QTemporaryDir dir;
    TIniFile ini(dir.path().toStdString() + "/s.ini");
    ini.WriteString("Files", "Directory", "/data/");
    for (int i = 1; i <= 10; ++i)
        AddRecentFile(ini, "/data/f" + std::to_string(i) + ".vek");
    // Ten files added leave the newest eight, so f1 and f2 fall off; adding f5 again moves it to
    // the top.
    AddRecentFile(ini, "/data/f5.vek"); // again: to the top, not twice
    EXPECT_EQ(ReadRecentFiles(ini),
        (std::vector<std::string> {"/data/f5.vek", "/data/f10.vek", "/data/f9.vek", "/data/f8.vek", "/data/f7.vek",
            "/data/f6.vek", "/data/f4.vek", "/data/f3.vek"}));
    RemoveRecentFile(ini, "/data/f9.vek");
    const TIniFile again(dir.path().toStdString() + "/s.ini"); // kept in the file
    EXPECT_EQ(ReadRecentFiles(again).size(), 7u);
    // With f9 removed, the list reads f5, f10, f8, so f8 is third.
    EXPECT_EQ(ReadRecentFiles(again)[2], "/data/f8.vek");
    // The other keys of [Files] survive the list's writes.
    EXPECT_EQ(again.ReadString("Files", "Directory", ""), "/data/");
}
